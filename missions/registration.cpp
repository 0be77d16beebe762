#include "missions/registration.h"

#include <mutex>

#include "engine/reflection.h"
#include "missions/enemy_spawn_script.h"
#include "missions/fps_rules.h"
#include "missions/level_manager_script.h"

namespace missions {

void registerMissionTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::Registry& r = engine::Registry::get();
    r.add<LevelManagerScript>("LevelManagerScript")
        .field("healChances", &LevelManagerScript::healChances)
        .field("headShotText", &LevelManagerScript::headShotText)
        .field("painFade", &LevelManagerScript::painFade)
        .handler("LevelFailed", &LevelManagerScript::LevelFailed)
        .handler("HideHeadShotText", &LevelManagerScript::HideHeadShotText);
    r.add<EnemySpawnScript>("EnemySpawnScript").field("enemyCount", &EnemySpawnScript::enemyCount);
    installFpsRules();
  });
}

}  // namespace missions
