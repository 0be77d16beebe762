/*
 * Resets and checks static script fields through one constant table. Each row pairs a name with
 * two functions, one that writes the starting value and one that tests for it, so a caller can
 * reset everything at once or walk the rows and name a field that is not at rest.
 */
#include "app/script_statics.h"

#include "foundation/audio_script.h"
#include "fps/player_controller.h"
#include "missions/car_drive_script.h"
#include "missions/enemy_spawn_script.h"
#include "missions/game_play_script.h"
#include "missions/level_manager_script.h"
#include "missions/run_ghost.h"
#include "missions/tutorial_game_script.h"
#include "presentation/camera_shake.h"
#include "shop/vehicle_selection.h"
#include "shop/weapon_selection.h"

namespace app {

namespace {

// T needs an accessible static `instance` that can be set to and compared with nullptr. The
// lambdas capture nothing, which lets them convert to plain function pointers.
template <class T>
constexpr ScriptStatic instanceOf(const char* name) {
  return {name, [] { T::instance = nullptr; }, [] { return T::instance == nullptr; }};
}

// A static without a row here is neither reset nor checked. One whose starting value is not null,
// such as the index 0 in the last row, spells out both functions.
constexpr ScriptStatic kAll[] = {
    instanceOf<fps::PlayerController>("PlayerController::instance"),
    instanceOf<foundation::AudioScript>("AudioScript::instance"),
    instanceOf<presentation::CameraShake>("CameraShake::instance"),
    instanceOf<shop::WeaponSelection>("WeaponSelection::instance"),
    instanceOf<shop::VehicleSelection>("VehicleSelection::instance"),
    instanceOf<missions::CarDriveScript>("CarDriveScript::instance"),
    instanceOf<missions::EnemySpawnScript>("EnemySpawnScript::instance"),
    instanceOf<missions::GamePlayScript>("GamePlayScript::instance"),
    instanceOf<missions::LevelManagerScript>("LevelManagerScript::instance"),
    instanceOf<missions::RunGhost>("RunGhost::instance"),
    instanceOf<missions::TutorialGameScript>("TutorialGameScript::instance"),
    {"WeaponSelection::activeObjectIdx", [] { shop::WeaponSelection::activeObjectIdx = 0; },
     [] { return shop::WeaponSelection::activeObjectIdx == 0; }},
};

}  // namespace

std::span<const ScriptStatic> scriptStatics() {
  return kAll;
}

void resetScriptStatics() {
  for (const ScriptStatic& s : kAll) s.reset();
}

}  // namespace app
