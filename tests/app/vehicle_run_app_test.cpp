// The timed vehicle run over the real binary and the real scenes: a course driven to its finish
// with `car drive` through Bullet's vehicle, a time-out, a skip, the pause holding restart and Menu
// back, and the run's "Game Over" and "Main Menu" scenes leading on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_binary.h"

namespace {

using app_test::play;
using app_test::Played;
using app_test::splitOn;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Vehicle 1 on course 1, the objective read and dismissed.
const std::string kStart =
    "set Vehicle 1\nset Level 1\nload Game Play\nframes 1\nclick objectiveokbutton\n";

// The number after `word` in a `car state` answer.
float stateValue(const std::string& state, const std::string& word) {
  std::vector<std::string> parts = splitOn(state, ' ');
  for (size_t i = 0; i + 1 < parts.size(); ++i)
    if (parts[i] == word) return std::stof(parts[i + 1]);
  ADD_FAILURE() << "no " << word << " in " << state;
  return 0.f;
}

TEST(VehicleRunOverTheBinary, ACourseDrivenToItsFinishPaysAndShowsTheTimeLeft) {
  Played r = play(
      "timescale\n"                          // 0
      "car state\n"                          // 1
      "car drive 1 0\n"                      // 2
      "seconds 3\n"                          // 3
      "car state\n"                          // 4
      "seconds 12\n"                         // 5
      "scene\n"                              // 6
      "get Earning\n"                        // 7
      "gets GameOver\n"                      // 8
      "get Time\n"                           // 9
      "get TotalEarning\n"                   // 10
      "field RunResultScript.titleText\n"    // 11
      "field RunResultScript.detailText\n"   // 12
      "field RunResultScript.earningText\n"  // 13
      "active RunResultScript.nextButton\n"  // 14
      "click NextButton\n"                   // 15
      "scene\n"                              // 16
      "get Level\n",                         // 17
      kStart);
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 18u) << r.out;
  EXPECT_EQ(r.lines[0], "1");
  EXPECT_EQ(stateValue(r.lines[1], "speed"), 0.f);
  EXPECT_EQ(stateValue(r.lines[1], "time"), 60.f);
  EXPECT_EQ(r.lines[2], "ok");
  EXPECT_GT(stateValue(r.lines[4], "speed"), 5.f);     // really driving
  EXPECT_GT(stateValue(r.lines[4], "position"), -1.f);  // x: still on the road
  EXPECT_LT(stateValue(r.lines[4], "time"), 58.f);
  EXPECT_EQ(r.lines[6], "Game Over");
  EXPECT_EQ(r.lines[7], "150");
  EXPECT_EQ(r.lines[8], "LevelComplete");
  const int left = std::stoi(r.lines[9]);
  EXPECT_GT(left, 30);
  EXPECT_LT(left, 58);
  EXPECT_EQ(r.lines[10], "150");  // the finish is credited once, on "Game Over"
  EXPECT_EQ(r.lines[11], "Course complete!");
  EXPECT_EQ(r.lines[12], "Time left: " + r.lines[9] + " Sec");
  EXPECT_EQ(r.lines[13], "Earned 150$");
  EXPECT_EQ(r.lines[14], "true");
  EXPECT_EQ(r.lines[16], "Game Play");
  EXPECT_EQ(r.lines[17], "2");
}

TEST(VehicleRunOverTheBinary, StandingStillUntilTheClockRunsOutIsATimeOut) {
  Played r = play(
      "set Earning 500\n"                 // 0
      "seconds 59.5\n"                    // 1
      "scene\n"                           // 2
      "field GamePlayScript.mytime\n"     // 3 (about half a second left)
      "seconds 1\n"                       // 4
      "scene\n"                           // 5
      "get Earning\n"                     // 6
      "get Time\n"                        // 7
      "gets GameOver\n"                   // 8
      "get TotalEarning\n"                // 9
      "field RunResultScript.titleText\n"  // 10
      "active RunResultScript.nextButton\n"  // 11
      "click RetryButton\n"               // 12
      "scene\n",                          // 13
      kStart);
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 14u) << r.out;
  EXPECT_EQ(r.lines[2], "Game Play");
  EXPECT_LT(std::stof(r.lines[3]), 1.f);
  EXPECT_EQ(r.lines[5], "Game Over");
  EXPECT_EQ(r.lines[6], "0");
  EXPECT_EQ(r.lines[7], "0");
  EXPECT_EQ(r.lines[8], "TimeUp");
  EXPECT_EQ(r.lines[9], "0");
  EXPECT_EQ(r.lines[10], "Time's up!");
  EXPECT_EQ(r.lines[11], "false");
  EXPECT_EQ(r.lines[13], "Game Play");
}

TEST(VehicleRunOverTheBinary, TheSkipPromptSkipsWithoutTouchingTheEarning) {
  Played r = play(
      "set Earning 500\n"              // 0
      "click skipLevelButtonClick\n"   // 1
      "timescale\n"                    // 2
      "tree Canvas/SkipDialog\n"       // 3
      "click skipLevelNoButton\n"      // 4
      "timescale\n"                    // 5
      "tree Canvas/SkipDialog\n"       // 6
      "click skipLevelButtonClick\n"   // 7
      "click skipLevelyesButton\n"     // 8
      "scene\n"                        // 9
      "timescale\n"                    // 10
      "gets GameOver\n"                // 11
      "get Earning\n"                  // 12
      "get TotalEarning\n"             // 13
      "field RunResultScript.titleText\n",  // 14
      kStart);
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 15u) << r.out;
  EXPECT_EQ(r.lines[2], "0");
  EXPECT_THAT(r.lines[3], HasSubstr("Canvas/SkipDialog/Yes"));
  EXPECT_EQ(r.lines[5], "1");
  EXPECT_EQ(r.lines[6], "none");
  EXPECT_EQ(r.lines[9], "Game Over");
  EXPECT_EQ(r.lines[10], "1");
  EXPECT_EQ(r.lines[11], "LevelSkipped");
  EXPECT_EQ(r.lines[12], "500");
  EXPECT_EQ(r.lines[13], "0");  // a skip pays nothing
  EXPECT_EQ(r.lines[14], "Course skipped");
}

struct Leave {
  const char* handler;
  const char* scene;
};
class VehicleRunLeavingOverTheBinary : public ::testing::TestWithParam<Leave> {};

INSTANTIATE_TEST_SUITE_P(PauseMenu, VehicleRunLeavingOverTheBinary,
                         ::testing::Values(Leave{"restart", "Game Play"},
                                           Leave{"Menu", "Main Menu"}),
                         [](const ::testing::TestParamInfo<Leave>& i) { return i.param.handler; });

TEST_P(VehicleRunLeavingOverTheBinary, ThePauseHoldsTheSceneChangeBack) {
  const std::string h = GetParam().handler;
  Played r = play(
      "click PauseButton\n"                     // 0
      "click " + h + "\n"                        // 1
      "timescale\n"                              // 2
      "active GamePlayScript.Loading\n"          // 3
      "seconds 1\n"                              // 4
      // The loading overlay covers the pause button, so the pause comes from the game's side
      // (as the back key or going to the background would).
      "call GamePlayScript.PauseButton\n"        // 5
      "seconds 5\n"                              // 6
      "scene\n"                                  // 7
      "call GamePlayScript.resumeFunction\n"     // 8
      "seconds 0.9\n"                            // 9
      "scene\n"                                  // 10
      "seconds 0.2\n"                            // 11
      "scene\n",                                 // 12
      kStart + "car drive 1 0\nseconds 1\n");
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 13u) << r.out;
  EXPECT_EQ(r.lines[2], "1");
  EXPECT_EQ(r.lines[3], "true");
  EXPECT_EQ(r.lines[7], "Game Play");
  EXPECT_EQ(r.lines[10], "Game Play");
  EXPECT_EQ(r.lines[12], GetParam().scene);
}

TEST(VehicleRunOverTheBinary, RestartStartsTheSameRunAfreshEvenInTheLastSeconds) {
  Played r = play(
      "seconds 58.5\n"  // the clock has less left than restart's wait
      "click PauseButton\n"
      "click restart\n"
      "seconds 2.1\n"
      "scene\n"                              // 4
      "active GamePlayScript.ObjectiveDialog\n"  // 5
      "field GamePlayScript.mytime\n"        // 6
      "car state\n",                         // 7
      "set Vehicle 5\nset Level 3\nload Game Play\nframes 1\nclick objectiveokbutton\n");
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 8u) << r.out;
  EXPECT_EQ(r.lines[4], "Game Play");
  EXPECT_EQ(r.lines[5], "true");
  EXPECT_EQ(r.lines[6], "60");
  EXPECT_NEAR(stateValue(r.lines[7], "position"), 600.f, 0.5f);  // course 3's start
}

TEST(VehicleRunOverTheBinary, TheRunsMenuStartsACourseAndLeadsOnToTheGamesMenu) {
  Played r = play(
      "load Main Menu\n"                    // 0
      "field RunMenuScript.vehicleText\n"   // 1
      "field RunMenuScript.cashText\n"      // 2
      "click PlayCourse 4\n"                // 3
      "scene\n"                             // 4
      "get Level\n"                         // 5
      "frames 1\n"                          // 6
      "car state\n"                         // 7
      "field GamePlayScript.Loader\n"       // 8
      "load Main Menu\n"                    // 9
      "click GameMenuButton\n"              // 10
      "scene\n",                            // 11
      "set Vehicle 6\nset TotalEarning 420\n");
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 12u) << r.out;
  EXPECT_EQ(r.lines[1], "Supercar");  // as the garage names vehicle 6
  EXPECT_EQ(r.lines[2], "Cash 420$");
  EXPECT_EQ(r.lines[4], "Game Play");
  EXPECT_EQ(r.lines[5], "4");
  EXPECT_NEAR(stateValue(r.lines[7], "position"), 900.f, 0.5f);  // course 4's start
  EXPECT_THAT(r.lines[8], StartsWith("Vehicles/Car6 active"));
  EXPECT_EQ(r.lines[11], "MainMenu");
}

TEST(VehicleRunOverTheBinary, CarCommandsRefuseBadInputAndScenesWithoutARun) {
  Played r = play(
      "car state\n"
      "car drive 1 0\n"
      "load Game Play\n"
      "car drive 2 0\n"
      "car drive 1\n"
      "car drive x y\n"
      "car state now\n"
      "car drive -1 0.5\n");
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 8u) << r.out;
  EXPECT_EQ(r.lines[0], "error: no vehicle run in the scene");
  EXPECT_EQ(r.lines[1], "error: no vehicle to drive in the scene");
  EXPECT_EQ(r.lines[3], "error: car drive needs THROTTLE STEER, each from -1 to 1");
  EXPECT_EQ(r.lines[4], r.lines[3]);
  EXPECT_EQ(r.lines[5], r.lines[3]);
  EXPECT_EQ(r.lines[6], "error: car state takes no argument");
  EXPECT_EQ(r.lines[7], "ok");
}

}  // namespace
