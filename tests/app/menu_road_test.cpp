// The road from the first screen to a mission, played over the real binary through the driver
// from a fresh store: splash, main menu, armoury, mode, level, and the mission scene of the mode
// with the level, the mode and the armoury's weapon in the player's hands. Plus the store links.
#include <gtest/gtest.h>

#include <source_location>
#include <string>
#include <vector>

#include "tests/support/steps.h"

namespace {

using test_support::allOf;
using test_support::any;
using test_support::contains;
using test_support::lacks;
using test_support::playSteps;
using test_support::Steps;

// Plays the commands on a fresh in-memory store and checks each answer in turn.
void playAndCheck(const Steps& steps, const std::vector<std::string>& extraArgs = {},
                  std::source_location at = std::source_location::current()) {
  // `at` is a default argument, so it holds the position of the test that called playAndCheck;
  // passing it on makes a failed step point at that test and not at this line.
  playSteps(steps, ":memory:", extraArgs, at);
}

// From the splash to the open mode's level selection, the weapon at index 0.
Steps toLevelSelection(int mode) {
  // The stored "Mode" counts from 0, while the buttons, panels and unlock keys count from 1: mode
  // 2 clicks Mode3Button, opens LevelSelection3 and reads UnlockedLevel3.
  const std::string m = std::to_string(mode + 1);
  // The waits bracket each timed change. The splash still stands at 3.9 s and is gone at 4.05 s;
  // the armoury is closed 0.45 s after the click and open at 0.5 s. The earnings text is read
  // twice because it changes format one frame after the panel opens, from " $ 0" to "0$". Taking
  // the first weapon stores "Weapon" 1, its index 0 plus one.
  return {
      {"scene", "Splash"},
      {"seconds 3.9", "ok"},
      {"scene", "Splash"},
      {"seconds 0.15", "ok"},
      {"scene", "MainMenu"},
      {"click PlayButton", "ok"},
      {"seconds 0.45", "ok"},
      {"active MainMenuScript.WeaponSelectionPanel", "false"},
      {"seconds 0.05", "ok"},
      {"active MainMenuScript#1.WeaponSelectionPanel", "true"},
      {"field WeaponSelection.totalEarningTxt", " $ 0"},
      {"frames 1", "ok"},
      {"field WeaponSelection.totalEarningTxt", "0$"},
      {"click NextBtnFun", "ok"},
      {"seconds 0.55", "ok"},
      {"active WeaponSelection#1.levelSelectionPanel", "true"},
      {"get Weapon", "1"},
      {"click Mode" + m + "Button", "ok"},
      {"frames 1", "ok"},
      {"get Mode", std::to_string(mode)},
      {"active LevelSelection" + m + ".levelSelectionPanel" + m, "true"},
      {"gets 1", "1 0"},
      {"get UnlockedLevel" + m, "1"},
  };
}

// The parameter is the value expected in "Mode", counted from 0.
class Road : public ::testing::TestWithParam<int> {};

TEST_P(Road, FromTheSplashToTheMissionOfTheChosenMode) {
  const int mode = GetParam();
  const std::string m = std::to_string(mode + 1);
  // Indexed by the stored mode, so the order here has to follow the mode numbers; the first scene
  // has no number and the second is "GamePlay 1".
  const char* scenes[] = {"GamePlay", "GamePlay 1", "GamePlay 2"};
  Steps steps = toLevelSelection(mode);
  // On a fresh store UnlockedLevel is 1, so level 2 must raise the lock dialog instead of loading.
  // The loading panel is checked right after the click, before the ten frames in which the mission
  // scene replaces the menu.
  steps.insert(steps.end(), {
                                {"click LoadLevel 2", "ok"},
                                {"active LevelSelection" + m + ".lockDialog", "true"},
                                {"click OkButtonClick", "ok"},
                                {"click LoadLevel 1", "ok"},
                                {"active LevelSelection" + m + ".loading", "true"},
                                {"frames 10", "ok"},
                                {"scene", scenes[mode]},
                                {"get Level", "1"},
                                {"get Mode", std::to_string(mode)},
                                {"get Weapon", "1"},
                                {"fps weapon", "1"},
                            });
  playAndCheck(steps);
}

// The values also index the three scene names in the test, so a fourth mode needs a fourth name
// there.
INSTANTIATE_TEST_SUITE_P(Modes, Road, ::testing::Values(0, 1, 2));

TEST(RoadMarkers, OnAFreshStoreOnlyLevelOneShowsNoLock) {
  // The slash after the number keeps level 1 apart from levels 10 to 19, whose names begin the
  // same way.
  std::vector<test_support::Expect> locks = {lacks("Level1/Lock")};
  for (int level = 2; level <= 20; ++level)
    locks.push_back(contains("/Level" + std::to_string(level) + "/Lock "));
  // The run starts in the menu, so no splash has to be waited out. The steps on the way accept any
  // answer, as the other tests check them; the tree of the level buttons is what counts here.
  playAndCheck(
      {
          {"click PlayButton", any()},
          {"seconds 0.5", any()},
          {"click NextBtnFun", any()},
          {"seconds 0.55", any()},
          {"click Mode1Button", any()},
          {"frames 1", any()},
          {"tree Canvas/LevelSelectionPanel1/Levels", allOf(locks)},
      },
      {"--scene", "MainMenu"});
}

TEST(RoadPurchase, AWeaponBoughtAndChosenInTheArmouryIsTheOneTheMissionHands) {
  // The cash equals the price, so the purchase leaves 0. The first NextBtnFun asks to unlock the
  // weapon, and after the purchase the second one goes on to the levels. One step right is index
  // 1: "Weapon" becomes 2, "texture" holds the index 1, and the mission hands out weapon 2.
  playAndCheck({
      {"set TotalEarning 1000", "ok"},
      {"seconds 4.05", "ok"},
      {"click PlayButton", "ok"},
      {"seconds 0.5", "ok"},
      {"click RightFun", "ok"},
      {"frames 1", "ok"},
      {"click NextBtnFun", "ok"},
      {"active WeaponSelection.unlockDialog", "true"},
      {"click UnlockYesFun", "ok"},
      {"get TotalEarning", "0"},
      {"get Weapon2", "1"},
      {"frames 1", "ok"},
      {"click NextBtnFun", "ok"},
      {"seconds 0.55", "ok"},
      {"get Weapon", "2"},
      {"get texture", "1"},
      {"click Mode1Button", "ok"},
      {"frames 1", "ok"},
      {"click LoadLevel 1", "ok"},
      {"frames 10", "ok"},
      {"scene", "GamePlay"},
      {"fps weapon", "2"},
  });
}

TEST(RoadGarage, AnOwnedVehicleChosenBehindTheFillingBarOpensTheCoursesAndTheRun) {
  // Vehicle3 is marked as owned beforehand, so NextBtnFun starts the bar without a purchase. Two
  // steps right from index 0 reach index 2, which is vehicle 3.
  Steps steps = {
      {"set Vehicle3 1", "ok"},
      {"seconds 4.05", "ok"},
      {"click GarageButton", "ok"},
      {"seconds 0.5", "ok"},
      {"active VehicleSelection.vcam", "true"},
      {"click RightFun", "ok"},
      {"click RightFun", "ok"},
      {"frames 1", "ok"},
      {"click NextBtnFun", "ok"},
  };
  // The bar gains one per frame, and checking frames 1 to 99 catches a skipped or doubled step.
  for (int frame = 1; frame < 100; ++frame)
    steps.insert(steps.end(), {{"frames 1", "ok"},
                               {"field VehicleSelection.loadingbar", std::to_string(frame)}});
  // At 99 the choice is not stored yet and "Vehicle" still reads 0. The hundredth frame writes
  // vehicle 3 and texture 2 and opens the run's levels.
  steps.insert(steps.end(), {
                                {"get Vehicle", "0"},
                                {"frames 1", "ok"},
                                {"get Vehicle", "3"},
                                {"get texture", "2"},
                                {"active RunLevelSelection.levelSelectionPanelRun", "true"},
                                {"click LoadLevel 1", "ok"},
                                {"frames 10", "ok"},
                                {"scene", "Game Play"},
                                {"get Level", "1"},
                            });
  playAndCheck(steps);
}

TEST(RoadLinks, RateUsAndMoreGamesOpenTheStorePagesThroughTheAppServices) {
  // The links are listed in the order of the clicks, parted by " | ", so swapping the two clicks
  // would change the expected text. The last step checks that a surplus argument is refused.
  playAndCheck(
      {
          {"links", "none"},
          {"click RateUsButton", "ok"},
          {"click MoreAppsButton", "ok"},
          {"links",
           "market://details?id=com.fpsgame.mobile | https://play.google.com/store/apps/dev?id=0"},
          {"links now", "error: links takes no argument"},
      },
      {"--scene", "MainMenu"});
}

}  // namespace
