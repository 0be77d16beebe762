// The tutorial played over the real binary through the driver: finished by its first enemy
// death, left with Next, and paid when the tutorial next starts; its pause and the scene's own
// buttons.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/game_scripts.h"
#include "tests/support/steps.h"

namespace {

using test_support::any;
using test_support::finishTutorial;
using test_support::playSteps;
using test_support::startMission;
using test_support::Steps;
using test_support::winLevelTwo;

// Follows one payment through the store. The finish writes 150 to Earning and leaves TotalEarning
// at 40; the next load of the tutorial pays it, 40 + 150 = 190, and a further load must leave 190
// although the label still reads 150.
TEST(TutorialOverTheBinary, TheFirstKillFinishesItNextMarksItDoneAndTheNextStartPays) {
  // Tutorial is seeded with 1 so that the 0 after the load proves a reset. Its value after Next
  // has to be read before the tutorial loads again, since that load puts it back to 0. The
  // dialogue's wait runs in real time: at timescale 0.3, the 1.5 s stepped here are about 0.45 s
  // of game time, so a wait on the scaled clock would still be pending at the second check.
  const auto r = playSteps({
      {"set TotalEarning 40", any()},
      {"set Tutorial 1", any()},
      {"load Tutorial", any()},
      {"get Tutorial", "0", "every start marks it undone"},
      {"field EnemySpawnScript.enemyCount", "1"},
      {"log", "none"},
      {"fps kill ragdoll"},
      {"frames 1", any()},
      {"field TutorialGameScript.playerCamera.fieldOfView", "90"},
      {"timescale", "0.3"},
      {"active TutorialGameScript.playerControlCanvas", "false"},
      {"active TutorialGameScript.endAnimsImg", "true"},
      {"seconds 1.4", any()},
      {"active TutorialGameScript.levelCompleteDialogue", "false", "1.5 s of real time, not yet"},
      {"seconds 0.1", any()},
      {"active TutorialGameScript.levelCompleteDialogue", "true"},
      {"get Earning", "150"},
      {"gets GameOver", "LevelComplete"},
      {"timescale", "0"},
      {"field TutorialGameScript.earningTxt", " $ 150"},
      {"get TotalEarning", "40", "nothing is paid at the finish"},
      // The kill's shots sound too; the jingle comes last.
      {"sounds", "revolver_fire revolver_fire revolver_fire level_complete"},
      {"click Next"},
      {"get Tutorial", "1"},
      {"timescale", "1"},
      {"seconds 0.5", any()},
      {"scene", "MainMenu"},
      {"load Tutorial", any()},
      {"get TotalEarning", "190", "the next start pays the 150"},
      {"get Tutorial", "0"},
      {"field TutorialGameScript.earningTxt", " $ 150"},
      {"load Tutorial", any()},
      {"get TotalEarning", "190", "and only once"},
      {"log", "none"},
  });
  // Checked apart from the answers: each step can match while the run still reports an error.
  EXPECT_EQ(r.err, "");
}

// A mission's earning is paid by its results panel; entering the tutorial does not pay it again.
TEST(TutorialOverTheBinary, EnteringItAfterAPaidMissionCreatesNoCash) {
  // Earning still holds 500 when the tutorial loads, so a non-zero amount alone must not trigger a
  // payment; paying again would show 1000.
  playSteps(startMission("GamePlay", 0, 2) + winLevelTwo() +
            Steps{
                {"get TotalEarning", "500"},
                {"load Tutorial", any()},
                {"get TotalEarning", "500"},
                {"get Earning", "500", "the handshake is left as it is"},
            });
}

// Restart and the menu button are both pressed while time is frozen, so each has to set the
// timescale back to 1 on its way out.
TEST(TutorialOverTheBinary, ThePauseButtonsOfTheSceneFreezeResumeAndLeave) {
  // The loading panel is seen on before the restart and off after it, which tells a rebuilt scene
  // from the old one, as the name Tutorial is the same for both. The six clicks at the end are the
  // six presses, counted across the scene changes.
  playSteps({
      {"load Tutorial", any()},
      {"click PauseButton"},
      {"timescale", "0"},
      {"active TutorialGameScript.pausePanel", "true"},
      {"click ResumeButton"},
      {"timescale", "1"},
      {"click PauseButton"},
      {"click Restart"},
      {"timescale", "1"},
      {"active TutorialGameScript.loading", "true"},
      {"seconds 0.3", any()},
      {"scene", "Tutorial"},
      {"active TutorialGameScript.loading", "false", "a fresh tutorial"},
      {"click PauseButton", any()},
      {"click MenuforPause"},
      {"scene", "MainMenu"},
      {"timescale", "1"},
      {"get Tutorial", "0", "only Next marks it done"},
      {"sounds", "click click click click click click"},
  });
}

// The finish leaves the timescale at 0, and this exit skips Next, so the tutorial stays marked
// undone.
TEST(TutorialOverTheBinary, TheDialogsMenuLeavesForTheMainMenuUndoneAndUnfrozen) {
  // Timescale and loading panel are read straight after the press, before the 1.5 s in which the
  // scene changes.
  playSteps(finishTutorial() + Steps{
                                   {"click mainMenu"},
                                   {"timescale", "1"},
                                   {"active TutorialGameScript.loading", "true"},
                                   {"seconds 1.5"},
                                   {"scene", "MainMenu"},
                                   {"get Tutorial", "0"},
                               });
}

// A stored 1 means off for both switches, so the objects they govern are expected inactive.
TEST(TutorialOverTheBinary, TheSoundSwitchesSilenceTheMusicAndTheJingle) {
  // The keys are set before the load so that the scene starts with them. The 1.6 s outlast the
  // dialogue's 1.5 s wait, and the open dialogue proves the finish was reached, so the silence
  // covers the kill's shots and the jingle alike.
  playSteps({
      {"set Music 1", any()},
      {"set SoundEffects 1", any()},
      {"load Tutorial", any()},
      {"active TutorialGameScript.backgroundMusic", "false"},
      {"active TutorialGameScript.soundEffects", "false"},
      {"fps kill ragdoll", any()},
      {"seconds 1.6", any()},
      {"active TutorialGameScript.levelCompleteDialogue", "true"},
      {"sounds", "none"},
  });
}

}  // namespace
