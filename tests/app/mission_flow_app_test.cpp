// A mission from its first frame to the next level, and a failed one, played over the real binary
// through the driver: the slow-motion finish, the result handshake, and the buttons of the scene.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/game_binary.h"

namespace {

namespace fs = std::filesystem;

using app_test::play;
using app_test::Played;

// The scene and the number belong together: the tests store the number in "Mode" and then load the
// scene by its name.
struct Mode {
  const char* scene;
  int mode;
};

// Failures name the scene instead of showing the bytes of the struct.
void PrintTo(const Mode& m, std::ostream* os) {
  *os << m.scene;
}

class MissionFlowOverTheBinary : public ::testing::TestWithParam<Mode> {};

INSTANTIATE_TEST_SUITE_P(Modes, MissionFlowOverTheBinary,
                         ::testing::Values(Mode{"GamePlay", 0}, Mode{"GamePlay 1", 1},
                                           Mode{"GamePlay 2", 2}),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           // The scene names hold spaces, which a test name may not, so the number
                           // is used: Mode0, Mode1, Mode2.
                           return "Mode" + std::to_string(info.param.mode);
                         });

TEST_P(MissionFlowOverTheBinary, TheLastKillCompletesTheMissionAndNextPlaysTheNextLevel) {
  const Mode& m = GetParam();
  // The binary gives one answer per command and r.lines counts from 0. The two sets and the load
  // are answers 0 to 2, so the numbers beside the commands start at 3 and are the indexes used
  // below. A command added in the middle shifts all that follow.
  Played r = play("set Mode " + std::to_string(m.mode) + "\nset Level 2\nload " + m.scene +
                  "\n"
                  "fps kill ragdoll\n"                                   // 3
                  "fps kill ragdoll\n"                                   // 4
                  "frames 1\n"                                           // 5
                  "timescale\n"                                          // 6
                  "field LevelManagerScript.playerCamera.fieldOfView\n"  // 7
                  "active LevelManagerScript.playerControlCanvas\n"      // 8
                  "active LevelManagerScript.gameOverScript\n"           // 9
                  "seconds 2.1\n"                                        // 10
                  "get Earning\n"                                        // 11
                  "gets GameOver\n"                                      // 12
                  "timescale\n"                                          // 13
                  "active LevelManagerScript.levelCompleteDialogue\n"    // 14
                  "active LevelManagerScript.gameOverScript\n"           // 15
                  "click Next\n"                                         // 16
                  "get Level\n"                                          // 17
                  "frames 10\n"                                          // 18
                  "scene\n"                                              // 19
                  "field LevelManagerScript.levelPrefs\n"                // 20
                  "log\n"                                                // 21
                  "timescale\n");                                        // 22
  ASSERT_EQ(r.code, 0);
  // The count is asserted before any line is read, since a script that stopped early would leave
  // the indexes below out of range.
  ASSERT_EQ(r.lines.size(), 23u);
  // One frame after the second kill the finish is running: time at a fifth of its speed, the
  // camera's field of view at 90, the controls gone and the results not up yet.
  EXPECT_EQ(r.lines[6], "0.2");
  EXPECT_EQ(r.lines[7], "90");
  EXPECT_EQ(r.lines[8], "false");
  EXPECT_EQ(r.lines[9], "false");
  // After 2.1 s the result has been handed over: the pay is in "Earning", the outcome in
  // "GameOver", time stands still and the results are open.
  EXPECT_EQ(r.lines[11], "500");
  EXPECT_EQ(r.lines[12], "LevelComplete");
  EXPECT_EQ(r.lines[13], "0");
  EXPECT_EQ(r.lines[14], "true");
  EXPECT_EQ(r.lines[15], "true");
  EXPECT_EQ(r.lines[16], "ok");
  // Next has stored level 3 by the time the click is answered, before the new scene is up.
  EXPECT_EQ(r.lines[17], "3");
  EXPECT_EQ(r.lines[19], m.scene);
  // The reloaded scene has read the raised level, so both the store and the level manager are at
  // 3.
  EXPECT_EQ(r.lines[20], "3");
  EXPECT_EQ(r.lines[21], "none");
  EXPECT_EQ(r.lines[22], "1") << "the next level must not start frozen";
}

TEST_P(MissionFlowOverTheBinary, DeathFailsTheMissionAndRestartPlaysItAgain) {
  const Mode& m = GetParam();
  // Four commands set this script up, so its numbered answers start at 4. The 9 in "Earning" is a
  // marker: it shows the moment at which the failure writes its own value.
  Played r =
      play("set Mode " + std::to_string(m.mode) + "\nset Level 4\nset Earning 9\nload " + m.scene +
           "\n"
           "fps hurt 500\n"                                     // 4
           "log\n"                                              // 5
           "seconds 0.9\n"                                      // 6
           "get Earning\n"                                      // 7
           "seconds 0.2\n"                                      // 8
           "get Earning\n"                                      // 9
           "gets GameOver\n"                                    // 10
           "timescale\n"                                        // 11
           "active LevelManagerScript.levelFailedDialogue\n"    // 12
           "active LevelManagerScript.levelCompleteDialogue\n"  // 13
           "click PauseButton\n"                                // 14
           "click Restart\n"                                    // 15
           "timescale\n"                                        // 16
           "frames 10\n"                                        // 17
           "scene\n"                                            // 18
           "get Level\n"                                        // 19
           "fps hp\n");                                         // 20
  ASSERT_EQ(r.code, 0);
  ASSERT_EQ(r.lines.size(), 21u);
  EXPECT_EQ(r.lines[4], "ok");
  // The failure is logged at once, while the store is still untouched.
  EXPECT_EQ(r.lines[5], "LevelFailed");
  // At 0.9 s the marker 9 is still there and at 1.1 s it is 0, so the result is written between
  // the two.
  EXPECT_EQ(r.lines[7], "9");
  EXPECT_EQ(r.lines[9], "0");
  EXPECT_EQ(r.lines[10], "LevelFailed");
  EXPECT_EQ(r.lines[11], "0");
  EXPECT_EQ(r.lines[12], "true");
  EXPECT_EQ(r.lines[13], "false");
  // The pause went with the end of the mission; the results panel's own Restart plays it again.
  EXPECT_EQ(r.lines[14], "error: the button bound to PauseButton (Canvas/PauseBtn) is inactive");
  EXPECT_EQ(r.lines[15], "ok");
  // The results had stopped time; Restart sets it going again at the click, before the scene is
  // loaded anew.
  EXPECT_EQ(r.lines[16], "1");
  EXPECT_EQ(r.lines[18], m.scene);
  // Restart keeps the level, where Next would have raised it to 5.
  EXPECT_EQ(r.lines[19], "4");
  EXPECT_GT(std::stof(r.lines[20]), 0.f) << "a living player again";
}

// Presses on a results panel under its loading overlay: the overlay takes them, so Next raises
// "Level" once however often it is pressed, and a second load asked for by code is refused.
TEST_P(MissionFlowOverTheBinary, NextPressedAgainDuringItsLoadRaisesTheLevelOnce) {
  const Mode& m = GetParam();
  // The second Next comes in the same frame as the first and the third one a frame later, so both
  // moments of the load are tried. The call of Restart goes past the buttons and so past the
  // overlay.
  Played r = play("set Mode " + std::to_string(m.mode) + "\nset Level 2\nload " + m.scene +
                  "\n"
                  "fps kill ragdoll\n"                        // 3
                  "fps kill ragdoll\n"                        // 4
                  "seconds 2.2\n"                             // 5
                  "active LevelManagerScript.pauseBtn\n"      // 6
                  "click PauseButton\n"                       // 7
                  "click Next\n"                              // 8
                  "click Next\n"                              // 9
                  "frames 1\n"                                // 10
                  "click Next\n"                              // 11
                  "log\n"                                     // 12
                  "call FinalGameOver.Restart\n"              // 13
                  "log\n"                                     // 14
                  "get Level\n"                               // 15
                  "frames 10\n"                               // 16
                  "scene\n"                                   // 17
                  "get Level\n"                               // 18
                  "field LevelManagerScript.levelPrefs\n");   // 19
  ASSERT_EQ(r.code, 0);
  ASSERT_EQ(r.lines.size(), 20u);
  EXPECT_EQ(r.lines[6], "false") << "the pause button goes with the end of the mission";
  EXPECT_EQ(r.lines[7], "error: the button bound to PauseButton (Canvas/PauseBtn) is inactive");
  EXPECT_EQ(r.lines[8], "ok");
  const std::string covered =
      "error: the button bound to Next (Canvas/GameOver/LevelComplete/Next) is covered by "
      "Canvas/Loading";
  // The answer names what lies on top, which shows that the press was stopped by the overlay and
  // not by an inactive button.
  EXPECT_EQ(r.lines[9], covered);
  EXPECT_EQ(r.lines[11], covered);
  // The covered presses left nothing in the log, so they did not even ask for a load.
  EXPECT_EQ(r.lines[12], "none");
  // The call itself succeeds; the refusal of the load it asks for shows in the log.
  EXPECT_EQ(r.lines[13], "ok");
  EXPECT_EQ(r.lines[14], "Scene '" + std::string(m.scene) + "' couldn't be loaded: '" + m.scene +
                             "' is loading already");
  // Three presses of Next raised level 2 once; a press that got through would have made it 4 or
  // more.
  EXPECT_EQ(r.lines[15], "3");
  EXPECT_EQ(r.lines[17], m.scene);
  EXPECT_EQ(r.lines[18], "3");
  EXPECT_EQ(r.lines[19], "3");
}

// "Weapon" 4 left from an earlier run while the armoury's index is 0: the set gives every weapon
// first, so the player holds position 1, the armoury's weapon 0.
TEST_P(MissionFlowOverTheBinary, ASavedWeaponOfAnEarlierRunStillStartsOnTheArmourysWeapon) {
  const Mode& m = GetParam();
  // Weapon index 4 is the one the old save names, so its owned flag tells whether the set was
  // given whole.
  Played r = play(std::string("set Weapon 4\nset Level 2\nload ") + m.scene +
                  "\n"
                  "fps weapon\n"                         // 3
                  "field WeaponSet.weapons[4].owned\n");  // 4
  ASSERT_EQ(r.code, 0);
  ASSERT_EQ(r.lines.size(), 5u);
  // The driver counts positions from 1, so 1 is the armoury's index 0.
  EXPECT_EQ(r.lines[3], "1");
  EXPECT_EQ(r.lines[4], "true") << "every weapon of the set is given";
}

// A "Level" without a row is no mission: nothing is played, paid, unlocked or asked, and the
// player is back at the menu.
TEST_P(MissionFlowOverTheBinary, ALevelWithoutARowPaysNothingAndGoesBackToTheMenu) {
  const Mode& m = GetParam();
  // 0 and 21 lie just outside the rows 1 to 20, and -1 covers a negative number. Each level gets
  // its own run and a fresh store, and the trace names the level in a failure.
  for (const char* level : {"0", "21", "-1"}) {
    SCOPED_TRACE(std::string("Level ") + level);
    Played r = play("set Mode " + std::to_string(m.mode) + "\nset Level " + level + "\nload " +
                    m.scene +
                    "\n"
                    "frames 1\n"                           // 3
                    "log\n"                                // 4
                    "active LevelManagerScript.loading\n"  // 5
                    "seconds 3\n"                          // 6
                    "scene\n"                              // 7
                    "get TotalEarning\n"                   // 8
                    "get Earning\n"                        // 9
                    "gets GameOver\n"                      // 10
                    "get UnlockedLevel" +
                    std::to_string(m.mode + 1) +
                    "\n"              // 11
                    "get Rateus\n"    // 12
                    "timescale\n");   // 13
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.lines.size(), 14u);
    // The log must name the very level asked for, so an error about something else does not pass.
    EXPECT_THAT(r.lines[4], ::testing::HasSubstr("level " + std::string(level) + " has no row"));
    EXPECT_EQ(r.lines[5], "true");
    // The loading overlay covers the wait, and within three seconds the menu is back.
    EXPECT_EQ(r.lines[7], "MainMenu");
    EXPECT_EQ(r.lines[8], "0");
    EXPECT_EQ(r.lines[9], "0");
    // An unset text answers with an empty line, which still counts as one of the 14.
    EXPECT_EQ(r.lines[10], "");
    // Still 0, the value of a key that nobody has written: neither the mission nor the way back
    // unlocked a level.
    EXPECT_EQ(r.lines[11], "0");
    EXPECT_EQ(r.lines[12], "0");
    // Time has to run at full speed, or the menu would come up frozen.
    EXPECT_EQ(r.lines[13], "1");
  }
}

}  // namespace
