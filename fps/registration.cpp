#include "fps/registration.h"

#include <mutex>

#include "engine/reflection.h"
#include "fps/body_part.h"
#include "fps/enemy_agent.h"
#include "fps/patrol_route.h"
#include "fps/player_controller.h"
#include "fps/weapon.h"
#include "fps/weapon_set.h"

namespace fps {

void registerFpsTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::Registry& r = engine::Registry::get();
    // Referenced classes first: a reference field takes its type's name at registration.
    r.add<PatrolRoute>("PatrolRoute");
    r.add<BodyPart>("BodyPart");
    r.add<Weapon>("Weapon");
    r.add<WeaponSet>("WeaponSet");
    r.add<EnemyAgent>("EnemyAgent");
    r.add<PlayerController>("PlayerController");
  });
}

}  // namespace fps
