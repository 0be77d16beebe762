/*
 * Holds one table of static variables belonging to scripts of several modules, each entry pairing
 * a name with a function that resets the variable and one that tells whether it is reset.
 * resetScriptStatics runs through the whole table, and scriptStatics hands it out to read.
 */
#include "missions/script_statics.h"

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

namespace missions {

namespace {

template <class T>
constexpr ScriptStatic instanceOf(const char* name) {
  // Clears the pointer only; the object it pointed to is not destroyed. T must have a static
  // `instance`.
  return {name, [] { T::instance = nullptr; }, [] { return T::instance == nullptr; }};
}

// A static missing from this table is not touched by the reset, so a new one needs its own entry.
constexpr ScriptStatic kAll[] = {
    instanceOf<fps::PlayerController>("PlayerController::instance"),
    instanceOf<foundation::AudioScript>("AudioScript::instance"),
    instanceOf<presentation::CameraShake>("CameraShake::instance"),
    instanceOf<shop::WeaponSelection>("WeaponSelection::instance"),
    instanceOf<shop::VehicleSelection>("VehicleSelection::instance"),
    instanceOf<CarDriveScript>("CarDriveScript::instance"),
    instanceOf<EnemySpawnScript>("EnemySpawnScript::instance"),
    instanceOf<GamePlayScript>("GamePlayScript::instance"),
    instanceOf<LevelManagerScript>("LevelManagerScript::instance"),
    instanceOf<RunGhost>("RunGhost::instance"),
    instanceOf<TutorialGameScript>("TutorialGameScript::instance"),
    {"WeaponSelection::activeObjectIdx", [] { shop::WeaponSelection::activeObjectIdx = 0; },
     [] { return shop::WeaponSelection::activeObjectIdx == 0; }},
};

}  // namespace

// The span views a static array, so it stays valid and callers need not copy it.
std::span<const ScriptStatic> scriptStatics() {
  return kAll;
}

void resetScriptStatics() {
  for (const ScriptStatic& s : kAll) s.reset();
}

}  // namespace missions
