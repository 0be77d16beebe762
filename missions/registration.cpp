/*
 * Fills the engine's reflection registry with the mission scripts and the LevelsData record,
 * pairing each class with a string name, and then installs the FPS rules. The order of the lines
 * matters, since a type has to be in the registry before another type's field refers to it. A new
 * script is added here, below the types its fields point to.
 */
#include "missions/registration.h"

#include <mutex>

#include "engine/reflection.h"
#include "missions/car_drive_script.h"
#include "missions/chase_camera.h"
#include "missions/drive_pedal.h"
#include "missions/enemy.h"
#include "missions/enemy_spawn_script.h"
#include "missions/final_game_over.h"
#include "missions/finish_line.h"
#include "missions/fps_rules.h"
#include "missions/game_play_script.h"
#include "missions/health_slider.h"
#include "missions/helthtriger.h"
#include "missions/level_manager_script.h"
#include "missions/levels_data.h"
#include "missions/mission_hud.h"
#include "missions/run_countdown.h"
#include "missions/run_dialog.h"
#include "missions/run_ghost.h"
#include "missions/run_hud.h"
#include "missions/run_menu_script.h"
#include "missions/run_result_script.h"
#include "missions/run_showroom.h"
#include "missions/set_player_weapon.h"
#include "missions/tutorial_game_script.h"
#include "missions/tutorial_overlay.h"

namespace missions {

void registerMissionTypes() {
  static std::once_flag once;
  // Later calls return without adding anything twice, and a call from another thread waits until
  // the first is done. If an exception escapes, the flag stays unset and the next call starts
  // again from the top.
  std::call_once(once, [] {
    engine::Registry& r = engine::Registry::get();
    // Referenced types first: a reference field takes its type's name at registration.
    r.addRecord<LevelsData>("LevelsData");
    r.add<Enemy>("Enemy");
    r.add<BossEnemy>("BossEnemy");
    r.add<LevelManagerScript>("LevelManagerScript");
    r.add<MissionHud>("MissionHud");
    r.add<EnemySpawnScript>("EnemySpawnScript");
    r.add<FinalGameOver>("FinalGameOver");
    r.add<SetPlayerWeapon>("SetPlayerWeapon");
    r.add<TutorialGameScript>("TutorialGameScript");
    r.add<Helthtriger>("Helthtriger");
    r.add<HealthSlider>("HealthSlider");
    r.add<TutorialOverlay>("TutorialOverlay");
    // The timed vehicle run.
    r.add<GamePlayScript>("GamePlayScript");
    // Its gamePlay field points to a GamePlayScript, so this stays below that type's line.
    r.add<RunCountdown>("RunCountdown");
    r.add<RunGhost>("RunGhost");
    r.add<RunHud>("RunHud");
    r.add<RunShowroom>("RunShowroom");
    r.add<RunDialog>("RunDialog");
    r.add<FinishLine>("FinishLine");
    r.add<CarDriveScript>("CarDriveScript");
    r.add<DrivePedal>("DrivePedal");
    r.add<ChaseCamera>("ChaseCamera");
    r.add<RunResultScript>("RunResultScript");
    r.add<RunMenuScript>("RunMenuScript");
    installFpsRules();
  });
}

}  // namespace missions
