// The vehicle garage on the real menu scene, and what it shares with the armoury: the purchase
// at and below the price for both showrooms, the garage's own clicks, and its Next and Back that
// wait until its bar, growing one step a frame, stands at exactly 100.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/scene_object.h"
#include "engine/ui.h"
#include "shop/vehicle_selection.h"
#include "shop/weapon_selection.h"
#include "tests/support/menu_scene.h"

namespace menu_test {
namespace {

using shop::VehicleSelection;

// Enters the garage by the same clicks a player makes and keeps a typed pointer to its script, so
// a test can mix driver commands (clicks, frames, stored keys) with direct reads of the script's
// fields. A test that needs further keys stores them before open(), so that they are in place when
// the menu loads.
class Garage : public MenuScene {
 protected:
  // Not owned here: the driver finds it in the loaded scene, and it is null until open() has run.
  VehicleSelection* vs = nullptr;

  // The balance is stored before load(), and forget() comes last so that the sounds and log lines
  // of the way in do not count in the test.
  void open(int32_t balance = 0) {
    eng().store().setInt("TotalEarning", balance);
    load();
    ok("frames 1");
    ok("click GarageButton");
    ok("seconds 0.5");
    vs = script<VehicleSelection>("VehicleSelection");
    ASSERT_NE(vs, nullptr);
    ASSERT_TRUE(active("VehicleSelection.vehicleSelectionScript"));
    forget();
  }
  float bar() { return vs->loadingbar->value; }
};

TEST_F(Garage, TheMainMenuOpensItWithItsCameraAndSixVehicles) {
  open(700);
  EXPECT_FALSE(active("VehicleSelection#1.mainMenuPanel"));
  EXPECT_TRUE(active("VehicleSelection.vcam"));
  // The label has two forms: " $ 700" as the screen opens, then "700$" once a frame has run.
  EXPECT_EQ(run("field VehicleSelection.totalEarningTxt"), " $ 700");
  EXPECT_EQ(run("get Vehicle1"), "1");
  EXPECT_EQ(vs->itemList.size(), 6u);
  EXPECT_THAT(vs->shownPrice, ::testing::ElementsAre(0, 1500, 3000, 6000, 9000, 14000));
  ok("frames 1");
  EXPECT_EQ(run("field VehicleSelection.totalEarningTxt"), "700$");
}

TEST_F(Garage, NextOnAnOwnedVehicleFillsTheBarAFrameAStepAndOpensTheCoursesAt100) {
  // Key numbers run one ahead of list positions: Vehicle3 is index 2, reached by two steps right
  // from index 0.
  eng().store().setInt("Vehicle3", 1);
  open();
  ok("click RightFun");
  ok("click RightFun");
  ok("frames 1");
  EXPECT_EQ(run("sounds"), "settings_click settings_click");
  forget();
  ok("click NextBtnFun");
  EXPECT_EQ(run("sounds"), "click");
  EXPECT_EQ(run("log"), "none") << "the garage's Next logs nothing";
  EXPECT_TRUE(vs->check);
  EXPECT_TRUE(active("VehicleSelection.loading"));
  EXPECT_TRUE(active("VehicleSelection.vehcicleselectionPanel")) << "stays under the overlay";
  // Covers frames 1 to 99. Small whole numbers are exact in a float, so plain equality holds, and
  // the choice must stay unwritten for the whole wait.
  for (int frame = 1; frame < 100; ++frame) {
    ok("frames 1");
    ASSERT_EQ(bar(), static_cast<float>(frame));
    ASSERT_EQ(run("get Vehicle"), "0") << frame;
  }
  // The hundredth frame completes the wait and resets the bar within the same frame, so a test
  // never reads 100 here, it reads 0.
  ok("frames 1");
  EXPECT_EQ(bar(), 0.f) << "put back when the wait ends";
  EXPECT_FALSE(vs->check);
  // The same selection is stored in two ways: Vehicle holds index + 1, here 3, and texture holds
  // the index itself, 2.
  EXPECT_EQ(run("get Vehicle"), "3");
  EXPECT_EQ(run("get texture"), "2");
  EXPECT_FALSE(active("VehicleSelection#1.loading"));
  EXPECT_FALSE(active("VehicleSelection#1.vehicleSelectionScript"));
  EXPECT_FALSE(active("VehicleSelection#1.vehcicleselectionPanel"));
  EXPECT_TRUE(active("VehicleSelection#1.LevelSelectionPanel"));
  EXPECT_TRUE(active("VehicleSelection#1.LevelSelectionScript"));
  EXPECT_TRUE(active("VehicleSelection#1.vcam")) << "Next leaves the garage camera on";
  // The course screen: every course open; a choice writes "Level" and loads the run.
  ok("click LoadLevel 3");
  EXPECT_EQ(run("get Level"), "3");
  ok("frames 10");
  EXPECT_EQ(run("scene"), "Game Play");
}

TEST_F(Garage, BackWaitsTheSameHundredStepsThenTheMainMenuWithItsCamera) {
  open();
  ok("click BackButtonFun");
  // Stops one step short, so the next frame alone must switch the cameras, the panels and the
  // scripts.
  ok("frames 99");
  EXPECT_EQ(bar(), 99.f);
  EXPECT_TRUE(active("VehicleSelection.loading"));
  ok("frames 1");
  EXPECT_TRUE(active("VehicleSelection#1.mcam"));
  EXPECT_FALSE(active("VehicleSelection#1.vcam"));
  EXPECT_TRUE(active("VehicleSelection#1.mainMenuPanel"));
  EXPECT_TRUE(active("VehicleSelection#1.mainMenuScript"));
  EXPECT_FALSE(active("VehicleSelection#1.vehicleSelectionScript"));
  EXPECT_FALSE(active("VehicleSelection#1.loading"));
  EXPECT_EQ(bar(), 0.f);
  EXPECT_EQ(run("get Vehicle"), "0") << "Back writes no choice";
}

TEST_F(Garage, NextOnALockedVehicleOffersThePurchaseAndTheBarStaysStill) {
  // Exactly the price of index 1, so Next offers the purchase instead of the cash dialog.
  open(1500);
  ok("click RightFun");
  ok("frames 1");
  ok("click NextBtnFun");
  EXPECT_TRUE(active("VehicleSelection.unlockDialog"));
  EXPECT_FALSE(vs->check);
  // Had the wait begun, the bar would stand at 5 after these frames.
  ok("frames 5");
  EXPECT_EQ(bar(), 0.f);
}

TEST_F(Garage, TheCoursesBackLeadsToTheGarageAgain) {
  open();
  // Index 0 is owned from the first opening, so Next goes through without any setup; the hundred
  // frames then bring up the course panel.
  ok("click NextBtnFun");
  ok("frames 100");
  ok("click BackButton");
  ok("seconds 0.55");
  EXPECT_TRUE(active("VehicleSelection#1.vehicleSelectionScript"));
  EXPECT_TRUE(active("VehicleSelection#1.vehcicleselectionPanel"));
  EXPECT_FALSE(active("VehicleSelection#1.LevelSelectionPanel"));
}

TEST_F(Garage, WithEffectsOffItsOwnClicksAreSilentToo) {
  // A stored 1 turns the effects off; with nothing stored, the same two buttons are heard in the
  // Next test above.
  eng().store().setInt("SoundEffects", 1);
  open();
  ok("click RightFun");
  ok("click NextBtnFun");
  EXPECT_EQ(run("sounds"), "none");
}

// --- the purchase, shared by both showrooms ---------------------------------------------------

struct Purchase {
  const char* screen;  // "WeaponSelection" or "VehicleSelection"
  const char* opener;  // the main menu's button
  const char* prefix;  // ownership keys
  // Zero-based, and also the number of steps right; the ownership key adds one, so index 5 of the
  // garage is Vehicle6.
  int index;
  int32_t balance;
  // The expected outcome: true for the unlock dialog and a sale, false for the cash dialog.
  bool bought;
};
// GoogleTest finds this by argument type and uses it to print the parameter in a failure message.
void PrintTo(const Purchase& p, std::ostream* os) {
  *os << p.screen << " " << p.index << " with " << p.balance;
}

// Built on MenuScene rather than on Garage, because the screen differs by row: its fields are read
// by name through the driver, with no typed script pointer.
class ShowroomPurchase : public MenuScene, public ::testing::WithParamInterface<Purchase> {};

TEST_P(ShowroomPurchase, AtThePriceBuysLeavingTheRestBelowItShowsTheCashDialogAndWritesNothing) {
  const Purchase& p = GetParam();
  const std::string s = p.screen;
  eng().store().setInt("TotalEarning", p.balance);
  load();
  ok("frames 1");
  ok(std::string("click ") + p.opener);
  ok("seconds 0.5");
  for (int i = 0; i < p.index; ++i) ok("click RightFun");
  ok("frames 1");
  const std::string key = p.prefix + std::to_string(p.index + 1);
  EXPECT_EQ(run("field " + s + ".isLocked"), "true");
  ok("click NextBtnFun");
  // Exactly one of the two dialogs may open, so both are compared with the same flag, one of them
  // negated.
  EXPECT_EQ(active(s + ".unlockDialog"), p.bought);
  EXPECT_EQ(active(s + ".insuficientCash"), !p.bought);
  if (p.bought) {
    ok("click UnlockYesFun");
    EXPECT_EQ(run("get " + key), "1");
    // The lock state is read after a frame has run, here as after the steps right.
    ok("frames 1");
    EXPECT_EQ(run("field " + s + ".isLocked"), "false");
    EXPECT_FALSE(active(s + ".buyBtn"));
  } else {
    ok("click CashOKBtnFun");
    EXPECT_EQ(run("get " + key), "0");
    EXPECT_EQ(run("get TotalEarning"), std::to_string(p.balance));
  }
}

// Rows at a price stand next to rows one below it, 2500 and 2499 or 1500 and 1499, to pin the
// comparison as "at least the price". The last row tries the dearest vehicle with nothing.
INSTANTIATE_TEST_SUITE_P(
    Prices, ShowroomPurchase,
    ::testing::Values(Purchase{"WeaponSelection", "PlayButton", "Weapon", 2, 2500, true},
                      Purchase{"WeaponSelection", "PlayButton", "Weapon", 2, 2499, false},
                      Purchase{"VehicleSelection", "GarageButton", "Vehicle", 1, 1500, true},
                      Purchase{"VehicleSelection", "GarageButton", "Vehicle", 1, 1499, false},
                      Purchase{"VehicleSelection", "GarageButton", "Vehicle", 5, 14000, true},
                      Purchase{"VehicleSelection", "GarageButton", "Vehicle", 5, 0, false}),
    [](const auto& info) {
      // Test names must be unique and alphanumeric. The index is used as it stands, so
      // Weapon2At2500 is the row that buys key Weapon3.
      return std::string(info.param.prefix) + std::to_string(info.param.index) + "At" +
             std::to_string(info.param.balance);
    });

}  // namespace
}  // namespace menu_test
