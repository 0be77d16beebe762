// The tutorial played over the real binary through the driver: finished by its first enemy
// death, left with Next, and paid when the tutorial next starts; its pause and the scene's own
// buttons.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_binary.h"

namespace {

using app_test::play;
using app_test::Played;
using ::testing::ElementsAre;

TEST(TutorialOverTheBinary, TheFirstKillFinishesItNextMarksItDoneAndTheNextStartPays) {
  Played r = play(
      "set TotalEarning 40\n"                                // 0
      "set Tutorial 1\n"                                     // 1
      "load Tutorial\n"                                      // 2
      "get Tutorial\n"                                       // 3
      "field EnemySpawnScript.enemyCount\n"                  // 4
      "log\n"                                                // 5
      "fps kill ragdoll\n"                                   // 6
      "frames 1\n"                                           // 7
      "field TutorialGameScript.playerCamera.fieldOfView\n"  // 8
      "timescale\n"                                          // 9
      "active TutorialGameScript.playerControlCanvas\n"      // 10
      "active TutorialGameScript.endAnimsImg\n"              // 11
      "seconds 1.4\n"                                        // 12
      "active TutorialGameScript.levelCompleteDialogue\n"    // 13
      "seconds 0.1\n"                                        // 14
      "active TutorialGameScript.levelCompleteDialogue\n"    // 15
      "get Earning\n"                                        // 16
      "gets GameOver\n"                                      // 17
      "timescale\n"                                          // 18
      "field TutorialGameScript.earningTxt\n"                // 19
      "get TotalEarning\n"                                   // 20
      "sounds\n"                                             // 21
      "click Next\n"                                         // 22
      "get Tutorial\n"                                       // 23
      "timescale\n"                                          // 24
      "seconds 0.5\n"                                        // 25
      "scene\n"                                              // 26
      "load Tutorial\n"                                      // 27
      "get TotalEarning\n"                                   // 28
      "get Tutorial\n"                                       // 29
      "field TutorialGameScript.earningTxt\n"                // 30
      "load Tutorial\n"                                      // 31
      "get TotalEarning\n"                                   // 32
      "log\n");                                              // 33
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 34u) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.lines[3], "0") << "every start marks it undone";
  EXPECT_EQ(r.lines[4], "1");
  EXPECT_EQ(r.lines[5], "none");
  EXPECT_EQ(r.lines[6], "ok");
  EXPECT_EQ(r.lines[8], "90");
  EXPECT_EQ(r.lines[9], "0.3");
  EXPECT_EQ(r.lines[10], "false");
  EXPECT_EQ(r.lines[11], "true");
  EXPECT_EQ(r.lines[13], "false") << "1.5 s of real time, not yet";
  EXPECT_EQ(r.lines[15], "true");
  EXPECT_EQ(r.lines[16], "150");
  EXPECT_EQ(r.lines[17], "LevelComplete");
  EXPECT_EQ(r.lines[18], "0");
  EXPECT_EQ(r.lines[19], " $ 150");
  EXPECT_EQ(r.lines[20], "40") << "nothing is paid at the finish";
  // The kill's shots sound too; the jingle comes last.
  EXPECT_EQ(r.lines[21], "revolver_fire revolver_fire revolver_fire level_complete");
  EXPECT_EQ(r.lines[22], "ok");
  EXPECT_EQ(r.lines[23], "1");
  EXPECT_EQ(r.lines[24], "1");
  EXPECT_EQ(r.lines[26], "MainMenu");
  EXPECT_EQ(r.lines[28], "190") << "the next start pays the 150";
  EXPECT_EQ(r.lines[29], "0");
  EXPECT_EQ(r.lines[30], " $ 150");
  EXPECT_EQ(r.lines[32], "190") << "and only once";
  EXPECT_EQ(r.lines[33], "none");
}

// A mission's earning is paid by its results panel; entering the tutorial does not pay it again.
TEST(TutorialOverTheBinary, EnteringItAfterAPaidMissionCreatesNoCash) {
  Played r = play(
      "set Mode 0\nset Level 2\nload GamePlay\n"
      "fps kill ragdoll\nfps kill ragdoll\nseconds 2.2\n"
      "get TotalEarning\n"  // 6
      "load Tutorial\n"
      "get TotalEarning\n"  // 8
      "get Earning\n");     // 9
  ASSERT_EQ(r.lines.size(), 10u) << r.err;
  EXPECT_EQ(r.lines[6], "500");
  EXPECT_EQ(r.lines[8], "500");
  EXPECT_EQ(r.lines[9], "500") << "the handshake is left as it is";
}

TEST(TutorialOverTheBinary, ThePauseButtonsOfTheSceneFreezeResumeAndLeave) {
  Played r = play(
      "load Tutorial\n"
      "click PauseButton\n"                     // 1
      "timescale\n"                             // 2
      "active TutorialGameScript.pausePanel\n"  // 3
      "click ResumeButton\n"                    // 4
      "timescale\n"                             // 5
      "click PauseButton\n"                     // 6
      "click Restart\n"                         // 7
      "timescale\n"                             // 8
      "active TutorialGameScript.loading\n"     // 9
      "seconds 0.3\n"                           // 10
      "scene\n"                                 // 11
      "active TutorialGameScript.loading\n"     // 12
      "click PauseButton\n"                     // 13
      "click MenuforPause\n"                    // 14
      "scene\n"                                 // 15
      "timescale\n"                             // 16
      "get Tutorial\n"                          // 17
      "sounds\n");                              // 18
  ASSERT_EQ(r.lines.size(), 19u) << r.err;
  EXPECT_THAT(std::vector<std::string>(r.lines.begin() + 1, r.lines.begin() + 10),
              ElementsAre("ok", "0", "true", "ok", "1", "ok", "ok", "1", "true"));
  EXPECT_EQ(r.lines[11], "Tutorial");
  EXPECT_EQ(r.lines[12], "false") << "a fresh tutorial";
  EXPECT_EQ(r.lines[14], "ok");
  EXPECT_EQ(r.lines[15], "MainMenu");
  EXPECT_EQ(r.lines[16], "1");
  EXPECT_EQ(r.lines[17], "0") << "only Next marks it done";
  EXPECT_EQ(r.lines[18], "click click click click click click");
}

TEST(TutorialOverTheBinary, TheDialogsMenuLeavesForTheMainMenuUndoneAndUnfrozen) {
  Played r = play(
      "load Tutorial\nfps kill ragdoll\nseconds 1.6\n"
      "click mainMenu\n"                     // 3
      "timescale\n"                          // 4
      "active TutorialGameScript.loading\n"  // 5
      "seconds 1.5\n"                        // 6
      "scene\n"                              // 7
      "get Tutorial\n");                     // 8
  ASSERT_EQ(r.lines.size(), 9u) << r.err;
  EXPECT_THAT(std::vector<std::string>(r.lines.begin() + 3, r.lines.end()),
              ElementsAre("ok", "1", "true", "ok", "MainMenu", "0"));
}

TEST(TutorialOverTheBinary, TheSoundSwitchesSilenceTheMusicAndTheJingle) {
  Played r = play(
      "set Music 1\nset SoundEffects 1\nload Tutorial\n"
      "active TutorialGameScript.backgroundMusic\n"  // 3
      "active TutorialGameScript.soundEffects\n"     // 4
      "fps kill ragdoll\nseconds 1.6\n"
      "active TutorialGameScript.levelCompleteDialogue\n"  // 7
      "sounds\n");                                         // 8
  ASSERT_EQ(r.lines.size(), 9u) << r.err;
  EXPECT_EQ(r.lines[3], "false");
  EXPECT_EQ(r.lines[4], "false");
  EXPECT_EQ(r.lines[7], "true");
  EXPECT_EQ(r.lines[8], "none");
}

}  // namespace
