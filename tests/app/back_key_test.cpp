// The back key (Escape, the phone's back button, a pad's B) goes back everywhere: it presses the
// Back, Close, No, OK or Resume button of the topmost open dialog or screen when it is let go. The
// main menu's own rule stays: while the key is held there, the exit dialog is open.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../support/menu_scene.h"

namespace {

using menu_test::MenuScene;

class BackKey : public MenuScene {
 public:
  using MenuScene::ok;
  using MenuScene::openArmoury;
  using MenuScene::openLevels;
  using MenuScene::openModes;
  void back() {
    ok("key escape down");
    ok("frames 1");
    ok("key escape up");
    ok("frames 1");
  }
};

TEST_F(BackKey, OnTheMainMenuTheFirstBackOpensTheExitDialogAndTheSecondClosesIt) {
  load();
  ok("frames 1");
  back();
  EXPECT_TRUE(active("MainMenuScript.ExitDialogue"));
  back();
  EXPECT_FALSE(active("MainMenuScript.ExitDialogue"));
  EXPECT_FALSE(eng().app().quitRequested);
  back();
  EXPECT_TRUE(active("MainMenuScript.ExitDialogue")) << "and again";
}

// Each case: the way to a screen or dialog, and what one back leaves shown.
struct Road {
  const char* name;
  std::function<void(BackKey&)> open;
  const char* closed;  // a field that is off after the back
  const char* shown;   // and one that is on (after the screen's own wait)
  // The main menu's own rule: the held key opens the exit dialog over its settings dialog.
  bool exitDialog = false;
  int cash = 100000;
};

class BackKeyOnEveryScreen : public BackKey, public ::testing::WithParamInterface<Road> {};

TEST_P(BackKeyOnEveryScreen, PressesTheTopmostBackButton) {
  const Road& road = GetParam();
  load();
  ok("frames 1");
  eng().store().setInt("TotalEarning", road.cash);
  road.open(*this);
  ok("frames 1");
  ASSERT_TRUE(active(road.closed)) << road.name << " is not open";
  back();
  ok("seconds 2");  // the garage's bar, the armoury's half second
  EXPECT_FALSE(active(road.closed)) << road.name;
  EXPECT_TRUE(active(road.shown)) << road.name;
  EXPECT_EQ(active("MainMenuScript#1.ExitDialogue"), road.exitDialog) << road.name;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, BackKeyOnEveryScreen,
    ::testing::Values(
        Road{"SettingsDialog", [](BackKey& t) { t.ok("click SettingsButton"); },
             "MainMenuScript.settingsDialogue", "MainMenuScript.MainMenuPanel", true},
        Road{"SettingsScreen",
             [](BackKey& t) {
               t.ok("click SettingsButton");
               t.ok("click OpenButton");
             },
             "SettingsScreen.settingsPanel", "MainMenuScript.settingsDialogue"},
        Road{"Armoury", [](BackKey& t) { t.openArmoury(); },
             "MainMenuScript#1.WeaponSelectionPanel", "MainMenuScript#1.MainMenuPanel"},
        Road{"UnlockDialog",
             [](BackKey& t) {
               t.openArmoury();
               t.ok("click RightFun");
               t.ok("frames 1");
               t.ok("click NextBtnFun");
             },
             "WeaponSelection.unlockDialog", "MainMenuScript#1.WeaponSelectionPanel"},
        // A message with only OK on it: back is its OK.
        Road{"NotEnoughCash",
             [](BackKey& t) {
               t.openArmoury();
               t.ok("click RightFun");
               t.ok("frames 1");
               t.ok("click showDialogs");
             },
             "WeaponSelection.insuficientCash", "MainMenuScript#1.WeaponSelectionPanel", false, 0},
        Road{"GarageNotEnoughCash",
             [](BackKey& t) {
               t.ok("click GarageButton");
               t.ok("seconds 0.6");
               t.ok("click RightFun");
               t.ok("frames 1");
               t.ok("click showDialogs");
             },
             "VehicleSelection.insuficientCash", "MainMenuScript#1.VehicleSelectionPanel", false,
             0},
        Road{"LevelLocked",
             [](BackKey& t) {
               t.openLevels(0);
               t.ok("click LoadLevel 5");
             },
             "LevelSelection1.lockDialog", "ModeSelectionScript#1.mode1Script"},
        Road{"Modes", [](BackKey& t) { t.openModes(); },
             "ModeSelectionScript#1.modeSelectionScript", "MainMenuScript#1.WeaponSelectionPanel"},
        Road{"LevelsOfMode2", [](BackKey& t) { t.openLevels(1); },
             "ModeSelectionScript#1.mode2Script", "ModeSelectionScript#1.modeSelectionScript"},
        Road{"Garage",
             [](BackKey& t) {
               t.ok("click GarageButton");
               t.ok("seconds 0.6");
             },
             "MainMenuScript#1.VehicleSelectionPanel", "MainMenuScript#1.MainMenuPanel"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackKey, WhileHeldOnTheSettingsScreenNoExitDialogOpens) {
  load();
  ok("frames 1");
  ok("click SettingsButton");
  ok("click OpenButton");
  ok("key escape down");
  ok("frames 3");
  EXPECT_FALSE(active("MainMenuScript.ExitDialogue"));
  EXPECT_TRUE(active("SettingsScreen.settingsPanel")) << "held: nothing is pressed yet";
  ok("key escape up");
  ok("frames 1");
  EXPECT_FALSE(active("SettingsScreen.settingsPanel"));
}

// --- missions -----------------------------------------------------------------------------

class MissionBackKey : public BackKey {
 protected:
  void start(int level) {
    load();
    ok("set Level " + std::to_string(level));
    ok("set Mode 0");
    ok("load GamePlay");
    ok("frames 2");
  }
  void end() {
    for (int i = 0; i < 50 && run("fps kill ragdoll") == "ok";) ++i;
    ok("seconds 2.5");
    ASSERT_EQ(run("gets GameOver"), "LevelComplete");
  }
};

TEST_F(MissionBackKey, PausesAndResumesWhilePlaying) {
  start(1);
  back();
  EXPECT_EQ(run("active LevelManagerScript.pausePanel"), "true");
  back();
  EXPECT_EQ(run("active LevelManagerScript.pausePanel"), "false");
  EXPECT_EQ(run("timescale"), "1");
}

TEST_F(MissionBackKey, AfterTheEndNeitherBackNorTheBackgroundOpensThePause) {
  for (int level : {5, 20}) {
    SCOPED_TRACE("level " + std::to_string(level));
    start(level);
    end();
    if (level == 20) {
      ok("click Next");  // the last level: the panel stays while the game runs behind it
      ok("frames 1");
      ASSERT_EQ(run("timescale"), "1");
    }
    back();
    EXPECT_EQ(run("active LevelManagerScript.pausePanel"), "false");
    ok("background");
    ok("foreground");
    ok("frames 1");
    EXPECT_EQ(run("active LevelManagerScript.pausePanel"), "false");
    EXPECT_EQ(run("active LevelManagerScript.gameOverScript"), "true");
  }
}

TEST_F(MissionBackKey, InTheVehicleRunItResumesAndAnswersNoToTheSkip) {
  load();
  ok("set Vehicle 1");
  ok("set Level 1");
  ok("load Game Play");
  ok("frames 1");
  ok("click objectiveokbutton");
  ok("frames 2");
  back();
  EXPECT_EQ(run("timescale"), "0");
  EXPECT_NE(run("tree Canvas/PauseMenu"), "none");
  back();
  EXPECT_EQ(run("timescale"), "1");
  EXPECT_EQ(run("tree Canvas/PauseMenu"), "none");
  ok("click skipLevelButtonClick");
  ok("frames 1");
  ASSERT_NE(run("tree Canvas/SkipDialog"), "none");
  back();
  EXPECT_EQ(run("tree Canvas/SkipDialog"), "none");
  EXPECT_EQ(run("scene"), "Game Play") << "No: the course goes on";
}

}  // namespace
