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
    r.add<BodyPart>("BodyPart")
        .field("kind", &BodyPart::kind)
        .field("damageMultiplier", &BodyPart::damageMultiplier)
        .field("headShotSound", &BodyPart::headShotSound);
    r.add<Weapon>("Weapon")
        .field("damage", &Weapon::damage)
        .field("fireRate", &Weapon::fireRate)
        .field("magazine", &Weapon::magazine)
        .field("reloadTime", &Weapon::reloadTime)
        .field("range", &Weapon::range)
        .field("owned", &Weapon::owned)
        .field("ammoInMagazine", &Weapon::ammoInMagazine)
        .field("spareAmmo", &Weapon::spareAmmo)
        .field("maxSpareAmmo", &Weapon::maxSpareAmmo)
        .field("spread", &Weapon::spread)
        .field("aimZoom", &Weapon::aimZoom)
        .field("aimSpread", &Weapon::aimSpread)
        .field("impulse", &Weapon::impulse)
        .field("fireSound", &Weapon::fireSound);
    r.add<WeaponSet>("WeaponSet").field("weapons", &WeaponSet::weapons);
    r.add<EnemyAgent>("EnemyAgent")
        .field("patrolRoute", &EnemyAgent::patrolRoute)
        .field("hitPoints", &EnemyAgent::hitPoints)
        .field("walkSpeed", &EnemyAgent::walkSpeed)
        .field("turnSpeed", &EnemyAgent::turnSpeed)
        .field("sightRange", &EnemyAgent::sightRange)
        .field("damage", &EnemyAgent::damage)
        .field("fireRate", &EnemyAgent::fireRate)
        .field("spread", &EnemyAgent::spread)
        .field("loseInterestTime", &EnemyAgent::loseInterestTime)
        .field("eyeHeight", &EnemyAgent::eyeHeight)
        .field("pointReachedDistance", &EnemyAgent::pointReachedDistance)
        .field("sightAngle", &EnemyAgent::sightAngle)
        .field("fireSound", &EnemyAgent::fireSound);
    r.add<PlayerController>("PlayerController")
        .field("hitPoints", &PlayerController::hitPoints)
        .field("maxHitPoints", &PlayerController::maxHitPoints)
        .field("walkSpeed", &PlayerController::walkSpeed)
        .field("runSpeed", &PlayerController::runSpeed)
        .field("jumpSpeed", &PlayerController::jumpSpeed)
        .field("gravity", &PlayerController::gravity)
        .field("lookSensitivity", &PlayerController::lookSensitivity)
        .field("useRange", &PlayerController::useRange)
        .field("reticle", &PlayerController::reticle);
  });
}

}  // namespace fps
