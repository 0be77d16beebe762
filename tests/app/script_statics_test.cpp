// The list of every static a game script keeps across scenes, and the reset that puts them back.
#include "app/script_statics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/game_registry.h"
#include "engine/engine.h"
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

namespace {

namespace fs = std::filesystem;

// Guards the list of script statics from two sides. One test scans the headers for declarations
// and compares the names found with the list; the other loads a scene that sets the statics,
// resets them through the list and checks that each is at rest. Both work from
// app::scriptStatics(), so an entry needs the right name as well as a working atRest().
std::set<std::string> listedNames() {
  std::set<std::string> names;
  for (const app::ScriptStatic& s : app::scriptStatics()) names.insert(s.name);
  return names;
}

// A class that gains a `static T* instance` registration must be on the list, and the list names
// nothing the sources no longer have.
TEST(ScriptStatics, TheListMatchesTheRegistrationsInTheSources) {
  // The sources sit beside the scenes folder. The path must not end in a slash, or parent_path()
  // would return the scenes folder itself.
  const fs::path root = fs::path(FPS_SCENES_DIR).parent_path();
  const std::regex declaration(
      R"(static\s+(\w+)\s*\*\s*instance\s*;|static\s+\w+\s+(activeObjectIdx)\s*;)");
  std::set<std::string> found;
  // A new source folder has to be added here, or its statics go unnoticed. A folder that does not
  // exist makes the iterator throw.
  for (const char* folder : {"engine", "fps", "platform", "foundation", "presentation", "shop",
                             "frontend", "missions", "app"}) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / folder)) {
      if (e.path().extension() != ".h") continue;
      std::ifstream in(e.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string s = text.str();
      // The first alternative captures the class, so "static RunGhost* instance;" becomes
      // "RunGhost::instance". The second captures only the variable, so its class is written in by
      // hand.
      for (std::sregex_iterator m(s.begin(), s.end(), declaration), end; m != end; ++m)
        found.insert((*m)[1].matched ? (*m)[1].str() + "::instance"
                                     : "WeaponSelection::" + (*m)[2].str());
    }
  }
  // A fixed count also catches a static dropped from the sources and the list together.
  EXPECT_EQ(found.size(), 12u);
  EXPECT_EQ(found, listedNames());
}

TEST(ScriptStatics, OneResetPutsEveryStaticBackAsAFreshStartHasIt) {
  app::registerGameTypes();
  engine::Engine eng;
  eng.registerScene("Full", [](engine::Scene& s, std::string&) {
    s.createObject("P").addComponent<fps::PlayerController>();
    s.createObject("A").addComponent<foundation::AudioScript>();
    s.createObject("S").addComponent<presentation::CameraShake>();
    s.createObject("W").addComponent<shop::WeaponSelection>();
    s.createObject("V").addComponent<shop::VehicleSelection>();
    s.createObject("D").addComponent<missions::CarDriveScript>();
    s.createObject("C").addComponent<missions::EnemySpawnScript>();
    s.createObject("G").addComponent<missions::GamePlayScript>();
    s.createObject("M").addComponent<missions::LevelManagerScript>();
    s.createObject("R").addComponent<missions::RunGhost>();
    s.createObject("T").addComponent<missions::TutorialGameScript>();
    return true;
  });
  ASSERT_TRUE(eng.loadScene("Full"));
  // This one is an index that rests at 0, so it is given another value by hand.
  shop::WeaponSelection::activeObjectIdx = 3;
  // Without this check, a static that was never set would pass the test after the reset.
  for (const app::ScriptStatic& s : app::scriptStatics())
    EXPECT_FALSE(s.atRest()) << s.name << " was not set by the scene";

  app::resetScriptStatics();
  for (const app::ScriptStatic& s : app::scriptStatics())
    EXPECT_TRUE(s.atRest()) << s.name;
  EXPECT_EQ(fps::PlayerController::instance, nullptr);
  EXPECT_EQ(shop::WeaponSelection::activeObjectIdx, 0);
  // The scripts themselves live on, and end with their scene as usual.
  eng.runFrames(2);
}

}  // namespace
