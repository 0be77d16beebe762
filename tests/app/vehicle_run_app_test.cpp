// The timed vehicle run over the real binary and the real scenes: a course driven to its finish
// with `car drive` through Bullet's vehicle, a time-out, a skip, the pause holding restart and Menu
// back, and the run's "Game Over" and "Main Menu" scenes leading on.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/steps.h"

namespace {

using test_support::above;
using test_support::allOf;
using test_support::any;
using test_support::below;
using test_support::between;
using test_support::contains;
using test_support::fromEarlier;
using test_support::near;
using test_support::playSteps;
using test_support::sameAs;
using test_support::startsWith;
using test_support::Steps;
using test_support::valueAfter;

// Vehicle `vehicle` on course `course`, the objective read and dismissed.
Steps startRun(int vehicle, int course) {
  // Vehicle and course go in before the scene loads, because the load builds the run from them:
  // with Level 3 the car starts at course 3's place. One frame then runs before the click that
  // dismisses the objective. Tests append their own steps with +, so they all begin with the
  // objective gone and the car at rest.
  return {
      {"set Vehicle " + std::to_string(vehicle)},
      {"set Level " + std::to_string(course)},
      {"load Game Play"},
      {"frames 1"},
      {"click objectiveokbutton"},
  };
}

// Course 1 is straight, so full throttle with no steering reaches the finish. The test then
// follows the result across scenes: the pay, the stored outcome, the texts shown, and Next leading
// to course 2.
TEST(VehicleRunOverTheBinary, ACourseDrivenToItsFinishPaysAndShowsTheTimeLeft) {
  // The clock starts at 60, so 3 seconds of driving leave about 57 and below(58) shows that it
  // runs. The next 12 seconds must include the finish, since the scene is expected to have changed
  // by 15 seconds.
  playSteps(
      startRun(1, 1) +
      Steps{
          {"timescale", "1"},
          {"car state", allOf({valueAfter("speed", near(0, 0)), valueAfter("time", near(60, 0))})},
          {"car drive 1 0"},
          {"seconds 3"},
          {"car state", allOf({valueAfter("speed", above(5)),      // really driving
                               valueAfter("position", above(-1)),  // x: still on the road
                               valueAfter("time", below(58))})},
          {"seconds 12"},
          {"scene", "Game Over"},
          {"get Earning", "150"},
          {"gets GameOver", "LevelComplete"},
          {"get Time", between(30, 58)},
          {"get TotalEarning", "150", "the finish is credited once, on \"Game Over\""},
          {"field RunResultScript.titleText", "Course complete!"},
          {"field RunResultScript.detailText", fromEarlier("get Time",
                                                           [](const std::string& left) {
                                                             // The time left varies with the physics, so the
                                                             // expected text is built from what "get Time"
                                                             // answered earlier in this run: an answer of 48
                                                             // would require "Time left: 48 Sec".
                                                             return test_support::Expect(
                                                                 "Time left: " + left + " Sec");
                                                           })},
          {"field RunResultScript.earningText", "Earned 150$"},
          {"active RunResultScript.nextButton", "true"},
          {"click NextButton", any()},
          {"scene", "Game Play"},
          {"get Level", "2"},
      });
}

// Earning is set to 500 beforehand so that the 0 read afterwards shows the time-out clearing it,
// not merely a value that was never written.
TEST(VehicleRunOverTheBinary, StandingStillUntilTheClockRunsOutIsATimeOut) {
  // 59.5 of the 60 seconds pass first, which must leave the run going with under a second on the
  // clock; one more second carries it past zero. With no finish there is no Next button, only a
  // retry of the run.
  playSteps(startRun(1, 1) +
            Steps{
                {"set Earning 500", any()},
                {"seconds 59.5", any()},
                {"scene", "Game Play"},
                {"field GamePlayScript.mytime", below(1), "about half a second left"},
                {"seconds 1", any()},
                {"scene", "Game Over"},
                {"get Earning", "0"},
                {"get Time", "0"},
                {"gets GameOver", "TimeUp"},
                {"get TotalEarning", "0"},
                {"field RunResultScript.titleText", "Time's up!"},
                {"active RunResultScript.nextButton", "false"},
                {"click RetryButton", any()},
                {"scene", "Game Play"},
            });
}

// Unlike a time-out, which sets Earning to 0, a skip must leave the 500 as it was and add nothing
// to TotalEarning.
TEST(VehicleRunOverTheBinary, TheSkipPromptSkipsWithoutTouchingTheEarning) {
  // The prompt is opened twice. Answering No must remove the dialog and set time going again;
  // answering Yes must also restore the time scale, or "Game Over" would come up with time
  // stopped.
  playSteps(startRun(1, 1) + Steps{
                                 {"set Earning 500", any()},
                                 {"click skipLevelButtonClick", any()},
                                 {"timescale", "0"},
                                 {"tree Canvas/SkipDialog", contains("Canvas/SkipDialog/Yes")},
                                 {"click skipLevelNoButton", any()},
                                 {"timescale", "1"},
                                 {"tree Canvas/SkipDialog", "none"},
                                 {"click skipLevelButtonClick", any()},
                                 {"click skipLevelyesButton", any()},
                                 {"scene", "Game Over"},
                                 {"timescale", "1"},
                                 {"gets GameOver", "LevelSkipped"},
                                 {"get Earning", "500"},
                                 {"get TotalEarning", "0", "a skip pays nothing"},
                                 {"field RunResultScript.titleText", "Course skipped"},
                             });
}

// One way out of the pause menu: the button to click and the scene it must lead to.
struct Leave {
  // Also used as the test's name suffix, so it must be unique and hold only characters that
  // GoogleTest accepts in a name.
  const char* handler;
  const char* scene;
};
class VehicleRunLeavingOverTheBinary : public ::testing::TestWithParam<Leave> {};

INSTANTIATE_TEST_SUITE_P(PauseMenu, VehicleRunLeavingOverTheBinary,
                         ::testing::Values(Leave{"restart", "Game Play"},
                                           Leave{"Menu", "Main Menu"}),
                         [](const ::testing::TestParamInfo<Leave>& i) { return i.param.handler; });

TEST_P(VehicleRunLeavingOverTheBinary, ThePauseHoldsTheSceneChangeBack) {
  // A std::string, so that "click " + h below joins text; two plain character pointers cannot be
  // added.
  const std::string h = GetParam().handler;
  playSteps(startRun(1, 1) + Steps{
                                 {"car drive 1 0"},
                                 {"seconds 1"},
                                 {"click PauseButton", any()},
                                 {"click " + h, any()},
                                 {"timescale", "1"},
                                 {"active GamePlayScript.Loading", "true"},
                                 {"seconds 1", any()},
                                 // The loading overlay covers the pause button, so the pause
                                 // comes from the game's side (as the back key or going to the
                                 // background would).
                                 {"call GamePlayScript.PauseButton", any()},
                                 {"seconds 5", any()},
                                 {"scene", "Game Play"},
                                 {"call GamePlayScript.resumeFunction", any()},
                                 {"seconds 0.9", any()},
                                 {"scene", "Game Play"},
                                 {"seconds 0.2", any()},
                                 {"scene", GetParam().scene},
                             });
}

// After 58.5 seconds only 1.5 remain, so the old clock would reach zero during restart's wait of
// about 2 seconds. The restart must still win over the time-out. As the scene's name stays the
// same, the reopened objective and the full 60 seconds are what show a new run.
TEST(VehicleRunOverTheBinary, RestartStartsTheSameRunAfreshEvenInTheLastSeconds) {
  playSteps(startRun(5, 3) +
            Steps{
                {"seconds 58.5", any()},  // less left than restart's wait
                {"click PauseButton", any()},
                {"click restart", any()},
                {"seconds 2.1", any()},
                {"scene", "Game Play"},
                {"active GamePlayScript.ObjectiveDialog", "true"},
                {"field GamePlayScript.mytime", "60"},
                {"car state", valueAfter("position", near(600, 0.5)), "course 3's start"},
            });
}

// "Main Menu" is the run's own menu and "MainMenu" the game's; the two names differ only by a
// space. The vehicle and cash are set before the load, so the menu's texts can be checked against
// them.
TEST(VehicleRunOverTheBinary, TheRunsMenuStartsACourseAndLeadsOnToTheGamesMenu) {
  playSteps({
      {"set Vehicle 6"},
      {"set TotalEarning 420"},
      {"load Main Menu", any()},
      {"field RunMenuScript.vehicleText", "Supercar", "as the garage names vehicle 6"},
      {"field RunMenuScript.cashText", "Cash 420$"},
      {"click PlayCourse 4", any()},
      {"scene", "Game Play"},
      {"get Level", "4"},
      {"frames 1", any()},
      {"car state", valueAfter("position", near(900, 0.5)), "course 4's start"},
      {"field GamePlayScript.Loader", startsWith("Vehicles/Car6 active")},
      {"load Main Menu", any()},
      {"click GameMenuButton", any()},
      {"scene", "MainMenu"},
  });
}

// The first two steps come before any load, while there is no run to answer for; the rest need
// "Game Play" loaded, so the order matters. The last step shows that the limit -1 is itself
// accepted.
TEST(VehicleRunOverTheBinary, CarCommandsRefuseBadInputAndScenesWithoutARun) {
  const std::string needs = "error: car drive needs THROTTLE STEER, each from -1 to 1";
  // Too large a throttle, a missing steer and words instead of numbers must all get the same
  // refusal, so the later two are compared with the first one's answer.
  playSteps({
      {"car state", "error: no vehicle run in the scene"},
      {"car drive 1 0", "error: no vehicle to drive in the scene"},
      {"load Game Play", any()},
      {"car drive 2 0", needs},
      {"car drive 1", sameAs("car drive 2 0")},
      {"car drive x y", sameAs("car drive 2 0")},
      {"car state now", "error: car state takes no argument"},
      {"car drive -1 0.5", "ok"},
  });
}

}  // namespace
