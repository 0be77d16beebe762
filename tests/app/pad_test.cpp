// A game controller through the driver's `pad` commands, which build SDL's controller events
// and enter the same input router: the focus moving between a screen's buttons and A pressing
// it, a mission played by pad, and the touch controls hiding while it plays.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/game.h"
#include "engine/engine.h"
#include "fps/player_controller.h"
#include "fps/weapon.h"
#include "fps/weapon_set.h"
#include "missions/mission_hud.h"
#include "tests/support/driven_game.h"

namespace {

class Pad : public ::testing::Test, protected test_support::DrivenGame {
 protected:
  void tap(const std::string& button) {
    ok("pad button " + button + " down");
    ok("pad button " + button + " up");
  }
  void mission() {
    ok("set Level 1");
    ok("load GamePlay");
    ok("frames 2");
  }
  float yaw() {
    std::istringstream in(run("fps pos"));
    float x, y, z, yaw;
    std::string word;
    in >> x >> y >> z >> word >> yaw;
    return yaw;
  }
};

TEST_F(Pad, TheDpadAndTheStickMoveTheFocusBetweenTheMenusButtonsAndAPressesIt) {
  ok("load MainMenu");
  ok("frames 2");
  EXPECT_EQ(run("pad focus"), "none");
  struct Step {
    const char* move;
    const char* focus;
  };
  const Step steps[] = {
      {"dpdown", "Canvas/MainMenuPanel/PlayButton"},  // the first push: the topmost button
      {"dpdown", "Canvas/MainMenuPanel/SettingsButton"},
      {"dpright", "Canvas/MainMenuPanel/RateUsButton"},
      {"dpleft", "Canvas/MainMenuPanel/SettingsButton"},
      {"dpleft", "Canvas/MainMenuPanel/GarageButton"},
      {"dpup", "Canvas/MainMenuPanel/PlayButton"},
      {"dpup", "Canvas/MainMenuPanel/PlayButton"},  // nothing further that way
  };
  for (const Step& s : steps) {
    tap(s.move);
    EXPECT_EQ(run("pad focus"), s.focus) << s.move;
  }
  // The left stick steps once per push.
  ok("pad axis lefty 0.9");
  ok("pad axis lefty 1");
  EXPECT_EQ(run("pad focus"), "Canvas/MainMenuPanel/SettingsButton");
  ok("pad axis lefty 0");
  tap("a");
  ok("frames 1");
  EXPECT_EQ(run("active MainMenuScript.settingsDialogue"), "true");
  // A dialog takes the presses: the focus goes only between its own buttons.
  tap("dpright");
  std::string focus = run("pad focus");
  EXPECT_EQ(focus.rfind("Canvas/SettingsDialogue/", 0), 0u) << focus;
}

TEST_F(Pad, AMissionIsPlayedByPadAndTheTouchControlsHideUntilTheNextTouch) {
  mission();
  auto* hud = game.engine().scene()->findAll<missions::MissionHud>().at(0);
  fps::Weapon& weapon = *fps::PlayerController::instance->weaponSet()->held();
  EXPECT_TRUE(hud->widget("Fire")->activeInHierarchy());

  // The left stick walks, the right one turns.
  ok("pad axis lefty -0.8");
  ok("frames 2");
  EXPECT_GT(game.engine().input().move.y, 0.5f);
  EXPECT_FALSE(hud->widget("Fire")->activeInHierarchy()) << "hidden while the pad plays";
  ok("pad axis lefty 0");
  float before = yaw();
  ok("pad axis rightx 1");
  ok("seconds 0.5");
  ok("pad axis rightx 0");
  EXPECT_GT(yaw() - before, 45.f);

  // The right trigger fires; X reloads.
  int32_t magazine = weapon.ammoInMagazine;
  ok("pad axis righttrigger 1");
  ok("frames 2");
  ok("pad axis righttrigger 0");
  EXPECT_LT(weapon.ammoInMagazine, magazine);
  tap("x");
  ok("frames 1");
  EXPECT_TRUE(weapon.reloading());

  // The left shoulder presses the scene's heal button.
  ok("fps hurt 40");
  ok("frames 1");
  EXPECT_EQ(run("fps hp"), "60");
  tap("leftshoulder");
  EXPECT_EQ(run("fps hp"), "100");

  // A touch brings the controls back.
  ok("touch down 1 0.2 0.5");
  ok("touch up 1 0.2 0.5");
  ok("frames 1");
  EXPECT_TRUE(hud->widget("Fire")->activeInHierarchy());
}

TEST_F(Pad, StartPausesAndThePausePanelsButtonsArePressedByFocus) {
  mission();
  tap("start");
  ok("frames 1");
  EXPECT_EQ(run("active LevelManagerScript.pausePanel"), "true");
  tap("dpdown");  // the topmost: the panel's dimmed backdrop covers the pause button
  EXPECT_EQ(run("pad focus"), "Canvas/PausePanel/Resume");
  tap("a");
  ok("frames 1");
  EXPECT_EQ(run("active LevelManagerScript.pausePanel"), "false");
  EXPECT_EQ(run("timescale"), "1");
}

TEST_F(Pad, BadPadCommandsAreErrors) {
  ok("load MainMenu");
  for (const char* bad :
       {"pad", "pad button", "pad button a", "pad button nope down", "pad axis leftx",
        "pad axis leftx 1.5", "pad axis nope 0", "pad focus now"})
    EXPECT_EQ(run(bad).rfind("error: ", 0), 0u) << bad;
}

}  // namespace
