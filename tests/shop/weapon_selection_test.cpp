// The weapon armoury on the real menu scene: its labels frame by frame, the carousel and its
// arrows, the locks, the purchase at and below the price, Next and Back, and the reward.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/scene_object.h"
#include "shop/weapon_selection.h"
#include "tests/support/menu_scene.h"

namespace menu_test {
namespace {

using shop::WeaponSelection;

// Opens the armoury through the main menu and keeps its script at hand, so tests can press buttons
// through the driver and read or change the script's lists directly. The selected index is a
// static of WeaponSelection, not a field of the object, which is why tests read it through the
// class.
class Armoury : public MenuScene {
 protected:
  // Not owned here; open() looks it up afresh after each load.
  WeaponSelection* ws = nullptr;

  // Can be called again within one test: it overwrites the balance, reloads the menu and renews
  // the pointer. The sounds and log lines of the way in are dropped before it returns.
  void open(int32_t balance = 0) {
    eng().store().setInt("TotalEarning", balance);
    load();
    openArmoury();
    ws = script<WeaponSelection>("WeaponSelection");
    ASSERT_NE(ws, nullptr);
    eng().audio().takePlayed();
  }
  // Steps right to index k from 0.
  void stepTo(int k) {
    // Makes k steps from wherever the carousel stands, so after stepTo(3) a stepTo(2) ends at
    // index 5. The closing frame lets the arrows and the lock state follow the new index before a
    // test reads them.
    for (int i = 0; i < k; ++i) ok("click RightFun");
    ok("frames 1");
  }
  // Steps right to index k, then forgets the clicks and log lines of the steps.
  void showIndex(int k) {
    stepTo(k);
    forget();
  }
  std::string balanceLabel() { return run("field WeaponSelection.totalEarningTxt"); }
};

TEST_F(Armoury, ShowsSixWeaponsWithTheirPricesAndOnlyTheFirstOwned) {
  open();
  ASSERT_EQ(ws->itemList.size(), 6u);
  EXPECT_EQ(ws->items.size(), 6u);
  EXPECT_EQ(ws->specs.size(), 6u);
  EXPECT_THAT(ws->shownPrice, ::testing::ElementsAre(0, 1000, 2500, 5000, 8000, 12000));
  // The prices charged are fields apart from the prices shown, and this ties the two together.
  // There is no price for the first weapon, so charged starts at price2: for k = 1, charged[0]
  // must equal shownPrice[1], which is 1000.
  const int32_t charged[] = {ws->price2, ws->price3, ws->price4, ws->price5, ws->price6};
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(charged[k - 1], ws->shownPrice[k]) << k;
  EXPECT_EQ(run("get Weapon1"), "1");
  // The weapons, specs and items are parallel lists, and in each of them just index 0 may be
  // active on opening.
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(ws->itemList[i]->activeSelf(), i == 0) << i;
    EXPECT_EQ(ws->specs[i]->activeSelf(), i == 0) << i;
    EXPECT_EQ(ws->items[i]->activeSelf(), i == 0) << i;
  }
}

TEST_F(Armoury, TheBalanceLabelFrameByFrameAroundAPurchase) {
  eng().store().setInt("TotalEarning", 1200);
  load();
  ok("click PlayButton");
  ok("seconds 0.5");
  // Read before any further frame, since the next one rewrites the label in its other form.
  EXPECT_EQ(run("field WeaponSelection.totalEarningTxt"), " $ 1200") << "the frame of opening";
  ok("frames 1");
  EXPECT_EQ(run("field WeaponSelection.totalEarningTxt"), "1200$");
  ok("click RightFun");
  // The price text changes with the click itself, with no frame in between.
  EXPECT_EQ(run("field WeaponSelection.Weaponpricetxt"), "1000$");
  ok("frames 1");
  ok("click NextBtnFun");
  ASSERT_TRUE(active("WeaponSelection.unlockDialog"));
  EXPECT_TRUE(active("WeaponSelection.unlockDialog"));
  ok("click UnlockYesFun");
  // 1200 less the price of 1000 leaves 200, first in the form the purchase writes and a frame
  // later in the usual one.
  EXPECT_EQ(run("field WeaponSelection.totalEarningTxt"), " 200 $");
  ok("frames 1");
  EXPECT_EQ(run("field WeaponSelection.totalEarningTxt"), "200$");
}

TEST_F(Armoury, TheArrowsHideAtTheEndsAndThePriceFollowsTheWeapon) {
  open();
  ok("frames 1");
  EXPECT_FALSE(active("WeaponSelection.leftButton"));
  EXPECT_TRUE(active("WeaponSelection.rightButton"));
  stepTo(3);
  EXPECT_EQ(run("log"), "0 | 1 | 2") << "Right logs the index it leaves";
  EXPECT_TRUE(active("WeaponSelection.leftButton"));
  EXPECT_TRUE(active("WeaponSelection.rightButton"));
  EXPECT_EQ(run("field WeaponSelection.Weaponpricetxt"), "5000$");
  EXPECT_TRUE(ws->itemList[3]->activeSelf());
  EXPECT_FALSE(ws->itemList[0]->activeSelf());
  // Two more steps from index 3 reach 5, the last of six, where the right arrow must go.
  stepTo(2);
  EXPECT_EQ(WeaponSelection::activeObjectIdx, 5);
  EXPECT_TRUE(active("WeaponSelection.leftButton"));
  EXPECT_FALSE(active("WeaponSelection.rightButton"));
  EXPECT_EQ(run("sounds"), "settings_click settings_click settings_click settings_click "
                           "settings_click");
  ok("click LeftFun");
  EXPECT_EQ(WeaponSelection::activeObjectIdx, 4);
}

TEST_F(Armoury, ASingleWeaponShowsTheLeftArrowOnlyAndLeftWrapsToIt) {
  open();
  // With one weapon, index 0 is both the first and the last place. The result shows which rule
  // wins: the right arrow hides as at the end, and the left one stays although the index is 0.
  ws->itemList.resize(1);
  ok("frames 1");
  EXPECT_TRUE(active("WeaponSelection.leftButton"));
  EXPECT_FALSE(active("WeaponSelection.rightButton"));
  // Left from index 0 wraps to the last index, which is 0 again in a list of one.
  ok("click LeftFun");
  EXPECT_EQ(WeaponSelection::activeObjectIdx, 0);
}

// Shares its name with a struct in the vehicle tests; the unnamed namespace keeps the two types
// apart when both are linked into one program.
struct Purchase {
  int index;
  int32_t balance;
  bool bought;
};
void PrintTo(const Purchase& p, std::ostream* os) {
  *os << "weapon " << p.index << " with " << p.balance;
}

// Armoury is already a test fixture, so adding WithParamInterface is enough to give it parameters.
class ArmouryPurchase : public Armoury, public ::testing::WithParamInterface<Purchase> {};

TEST_P(ArmouryPurchase, ABalanceAtThePriceBuysAndOneBelowShowsTheCashDialogAndWritesNothing) {
  const Purchase& p = GetParam();
  open(p.balance);
  stepTo(p.index);
  EXPECT_TRUE(ws->isLocked);
  EXPECT_TRUE(active("WeaponSelection.lockedImage"));
  EXPECT_TRUE(active("WeaponSelection.buyBtn"));
  const std::string key = "Weapon" + std::to_string(p.index + 1);
  // Drops the indexes logged by the steps, so that the log checked below holds the line from Next
  // alone.
  forget();
  ok("click NextBtnFun");
  EXPECT_EQ(run("log"), "active index" + std::to_string(p.index));
  EXPECT_EQ(active("WeaponSelection.unlockDialog"), p.bought);
  EXPECT_EQ(active("WeaponSelection.insuficientCash"), !p.bought);
  EXPECT_FALSE(active("WeaponSelection.loading")) << "the screen stays";
  if (p.bought) {
    EXPECT_TRUE(ws->unlockDialog->child(0)->activeSelf()) << "its first child comes with it";
    ok("click UnlockYesFun");
    // Holds because each buying row brings exactly the price; a row with more money would leave a
    // remainder and need another expectation.
    EXPECT_EQ(run("get TotalEarning"), "0");
    EXPECT_EQ(run("get " + key), "1");
    EXPECT_FALSE(active("WeaponSelection.unlockDialog"));
    // The dialog closes with the click, but the lock image and the buy button are checked after a
    // frame.
    ok("frames 1");
    EXPECT_FALSE(ws->isLocked);
    EXPECT_FALSE(active("WeaponSelection.lockedImage"));
    EXPECT_FALSE(active("WeaponSelection.buyBtn"));
  } else {
    ok("click CashOKBtnFun");
    EXPECT_FALSE(active("WeaponSelection.insuficientCash"));
    EXPECT_EQ(run("get TotalEarning"), std::to_string(p.balance));
    EXPECT_EQ(run("get " + key), "0");
  }
}

// Whole price steps at indexes 1, 3 and 5, with 999 and 11999 as the balances one short of buying.
INSTANTIATE_TEST_SUITE_P(Prices, ArmouryPurchase,
                         ::testing::Values(Purchase{1, 1000, true}, Purchase{1, 999, false},
                                           Purchase{3, 5000, true}, Purchase{5, 12000, true},
                                           Purchase{5, 11999, false}),
                         [](const auto& info) {
                           return "Weapon" + std::to_string(info.param.index) + "At" +
                                  std::to_string(info.param.balance);
                         });

TEST_F(Armoury, NoPressingOfYesBuysTwice) {
  // Yes takes 1000 and leaves 2000, and the direct call to unlockFunction takes another 1000. The
  // 1000 left would still cover the price, so the cash dialog that follows comes from the weapon
  // being owned, not from a lack of money.
  open(3000);
  stepTo(1);
  ok("click NextBtnFun");
  ok("call WeaponSelection.UnlockYesFun");
  ok("call WeaponSelection.unlockFunction");  // only ever reached through Yes: charges again
  EXPECT_EQ(run("get TotalEarning"), "1000");
  ok("call WeaponSelection.showDialogs");
  EXPECT_TRUE(active("WeaponSelection.insuficientCash")) << "an owned weapon offers no purchase";
}

TEST_F(Armoury, NextOnAnOwnedWeaponOpensTheModesAfterHalfASecondAndWritesTheChoice) {
  eng().store().setInt("Weapon4", 1);
  open();
  showIndex(3);
  ok("click NextBtnFun");
  EXPECT_EQ(run("sounds"), "click");
  EXPECT_TRUE(active("WeaponSelection.loading"));
  // Unlike the garage, which keeps its panel under the overlay, the armoury turns its panel and
  // camera off at once.
  EXPECT_FALSE(active("WeaponSelection.weaponSelectionPanel"));
  EXPECT_FALSE(active("WeaponSelection.wCam"));
  // The two waits bracket the half second: at 0.45 s nothing is written yet, at 0.55 s the choice
  // is. Weapon holds index + 1, here 4, and texture the index 3.
  ok("seconds 0.45");
  EXPECT_EQ(run("get Weapon"), "0");
  ok("seconds 0.1");
  EXPECT_EQ(run("get Weapon"), "4");
  EXPECT_EQ(run("get texture"), "3");
  EXPECT_FALSE(active("WeaponSelection#1.loading"));
  EXPECT_FALSE(active("WeaponSelection#1.WeaponSelectionScript"));
  EXPECT_TRUE(active("WeaponSelection#1.levelSelectionPanel"));
  EXPECT_TRUE(active("WeaponSelection#1.levelSelectionScript"));
}

TEST_F(Armoury, BackKeepsTheLockedIndexAndTheChoiceAndTheNextOpeningOffersThePurchaseAgain) {
  eng().store().setInt("Weapon", 1);
  // Enough for index 2, which costs 2500, so the last Next can offer the purchase.
  open(5000);
  stepTo(2);
  ok("click BackButtonFun");
  ok("seconds 0.55");
  EXPECT_TRUE(active("WeaponSelection#1.mainMenuPanel"));
  EXPECT_TRUE(active("WeaponSelection#1.mCam"));
  EXPECT_FALSE(active("WeaponSelection#1.wCam"));
  EXPECT_FALSE(active("WeaponSelection#1.WeaponSelectionScript"));
  EXPECT_EQ(run("get Weapon"), "1");
  EXPECT_EQ(WeaponSelection::activeObjectIdx, 2);
  // Reopened without loading the menu again; the static index is still 2, and texture shows that
  // opening takes it up.
  openArmoury();
  EXPECT_EQ(run("get texture"), "2");
  ok("frames 1");
  ok("click NextBtnFun");
  EXPECT_TRUE(active("WeaponSelection.unlockDialog"));
}

TEST_F(Armoury, OpeningOwnsTheFirstWeaponAndTheRewardAddsFifty) {
  // Stored as not owned on purpose, to show that opening the screen writes the 1 itself.
  eng().store().setInt("Weapon1", 0);
  open(40);
  EXPECT_EQ(run("get Weapon1"), "1");
  ok("call WeaponSelection.GiveReward");
  ok("frames 1");
  EXPECT_EQ(run("field WeaponSelection.totalEarningTxt"), "90$");
  // Plays its click and leaves the balance at 90: the fifty came from GiveReward, not from here.
  ok("call WeaponSelection.showAd");
  EXPECT_EQ(run("sounds"), "click");
  EXPECT_EQ(run("get TotalEarning"), "90");
}

TEST_F(Armoury, AStoredBalanceBelowZeroIsShownAndSpentAsZero) {
  // The lowest int32_t is written as a subtraction because 2147483648 does not fit an int. Without
  // the floor at zero, -1 plus the reward would give 49; the test expects 50.
  for (const int32_t stored : {-2147483647 - 1, -1}) {
    SCOPED_TRACE(stored);
    open(stored);
    ok("frames 1");
    EXPECT_EQ(run("field WeaponSelection.totalEarningTxt"), "0$");
    ok("call WeaponSelection.GiveReward");
    ok("frames 1");
    EXPECT_EQ(run("field WeaponSelection.totalEarningTxt"), "50$");
    EXPECT_EQ(run("get TotalEarning"), "50");
  }
}

TEST_F(Armoury, AnIndexBeyondTheListsIsNeverLockedAndStepsBackIntoThem) {
  open();
  // Far past the six weapons. Left must land on the last index, 5, and not on 39.
  WeaponSelection::activeObjectIdx = 40;
  ok("frames 1");
  EXPECT_FALSE(ws->isLocked);
  ok("click LeftFun");
  EXPECT_EQ(WeaponSelection::activeObjectIdx, 5);
  // The largest int32_t: adding one would overflow, so Right has to return to 0 without going
  // through that sum.
  WeaponSelection::activeObjectIdx = 2147483647;
  ok("call WeaponSelection.RightFun");
  EXPECT_EQ(WeaponSelection::activeObjectIdx, 0);
}

}  // namespace
}  // namespace menu_test
