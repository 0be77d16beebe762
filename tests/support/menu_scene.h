// The real "MainMenu" scene in process, on an in-memory store, driven through the automation
// driver as a player's presses would be. Shared by the front end's and the armoury's tests.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "app/driver.h"
#include "app/game.h"
#include "engine/engine.h"
#include "tests/support/script_statics.h"

namespace menu_test {

inline app::GameOptions memoryStore() {
  app::GameOptions o;
  o.store = ":memory:";
  return o;
}

class MenuScene : public ::testing::Test {
 protected:
  test_support::FreshScriptStatics fresh;  // first: made before the game, ended after it
  app::Game game{memoryStore()};
  app::Driver driver{game.engine()};

  engine::Engine& eng() { return game.engine(); }

  // Stores `setup` (KEY VALUE lines) first, then loads the menu as the splash would.
  void load(const std::string& scene = "MainMenu") {
    std::ostringstream err;
    ASSERT_FALSE(game.loadStartScene(scene, err)) << err.str();
    eng().log().take();
    eng().audio().takePlayed();
  }

  // One driver command's answer.
  std::string run(const std::string& command) {
    std::optional<std::string> answer = driver.execute(command);
    return answer ? *answer : std::string();
  }
  void ok(const std::string& command) { ASSERT_EQ(run(command), "ok") << command; }

  template <class T>
  T* script(const std::string& classRef) {
    std::string why;
    T* s = dynamic_cast<T*>(driver.findScript(classRef, why));
    EXPECT_NE(s, nullptr) << classRef << ": " << why;
    return s;
  }
  bool active(const std::string& field) { return run("active " + field) == "true"; }

  // The road to each screen, by the buttons.
  void openArmoury() {
    ok("click PlayButton");
    ok("seconds 0.5");
    ASSERT_TRUE(active("MainMenuScript#1.WeaponSelectionScript"));
    forget();
  }
  void openModes() {
    openArmoury();
    ok("click NextBtnFun");
    ok("seconds 0.55");
    ASSERT_TRUE(active("WeaponSelection#1.levelSelectionScript"));
    forget();
  }
  // Mode 0, 1 or 2.
  void openLevels(int mode) {
    openModes();
    ok("click Mode" + std::to_string(mode + 1) + "Button");
    ok("frames 1");
    ASSERT_TRUE(active("ModeSelectionScript#1.mode" + std::to_string(mode + 1) + "Script"));
    forget();
  }
  // Drops the sounds and log lines so far: a test reads only its own.
  void forget() {
    eng().log().take();
    eng().audio().takePlayed();
  }
};

}  // namespace menu_test
