// The mode and level selections on the real menu scene: "Mode" and the screen each mode opens,
// the unlock counter and lock markers, locked and open levels, the loading of the mode's mission,
// bad level texts, Back, and the unlock button.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/scene_object.h"
#include "engine/ui.h"
#include "frontend/level_selection.h"
#include "tests/support/menu_scene.h"

namespace menu_test {
namespace {

using ::testing::HasSubstr;

// Modes count from 0 while the screens' names count from 1: mode 0 gives "LevelSelection1" and
// mode 2 gives "LevelSelection3".
std::string screenOf(int mode) {
  return "LevelSelection" + std::to_string(mode + 1);
}

// How many of the screen's level buttons show their lock marker.
int markersShown(frontend::LevelSelection& s) {
  // A button's first child is taken as its marker, so the order of children under a level button
  // matters to this count.
  int shown = 0;
  for (engine::Button* b : s.levelButton) shown += b->object().child(0)->activeSelf() ? 1 : 0;
  return shown;
}

// The parameter is the zero-based mode, the same number the "Mode" key stores.
class ModeSelection : public MenuScene, public ::testing::WithParamInterface<int> {};

TEST_P(ModeSelection, AModeWritesModeAndOpensItsLevelsAtTheNextFrameBehindTheOverlay) {
  const int mode = GetParam();
  load();
  openModes();
  ok("click Mode" + std::to_string(mode + 1) + "Button");
  EXPECT_EQ(run("sounds"), "click");
  EXPECT_TRUE(active("ModeSelectionScript.loading"));
  // Only modes 1 and 2 can tell a late write from an immediate one here. For mode 0 the key reads
  // 0 both before and after the wait.
  EXPECT_EQ(run("get Mode"), "0") << "written after the wait";
  ok("frames 1");
  EXPECT_EQ(run("get Mode"), std::to_string(mode));
  EXPECT_FALSE(active("ModeSelectionScript#1.loading")) << "the overlay shows for one frame";
  EXPECT_FALSE(active("ModeSelectionScript#1.modeSelectionPanel"));
  // Looks at all three modes and not just the chosen one, so a second panel or script left on
  // fails too. For mode 1, only mode2LevelsPanel and mode2Script may be active.
  for (int m = 0; m < 3; ++m) {
    const std::string n = std::to_string(m + 1);
    EXPECT_EQ(active("ModeSelectionScript#1.mode" + n + "LevelsPanel"), m == mode) << m;
    EXPECT_EQ(active("ModeSelectionScript#1.mode" + n + "Script"), m == mode) << m;
  }
}

TEST_P(ModeSelection, BackFromTheLevelsLeadsToTheArmouryFromModeZeroAndToTheModesOtherwise) {
  const int mode = GetParam();
  load();
  openLevels(mode);
  ok("click BackButton");
  EXPECT_EQ(run("log"), "Back");
  EXPECT_EQ(run("sounds"), "click");
  // The two waits close in on the delay behind Back: after 0.45 s the overlay still shows, and at
  // 0.55 s in total the switch has been made.
  ok("seconds 0.45");
  EXPECT_TRUE(active(screenOf(mode) + ".loading"));
  ok("seconds 0.1");
  EXPECT_FALSE(active("ModeSelectionScript#1.loading"));
  EXPECT_FALSE(active("ModeSelectionScript#1.mode" + std::to_string(mode + 1) + "Script"));
  // Exactly one of these two is on. Mode 0 goes straight back to the armoury, while modes 1 and 2
  // stop at the mode selection first.
  EXPECT_EQ(active("MainMenuScript#1.WeaponSelectionScript"), mode == 0);
  EXPECT_EQ(active("WeaponSelection#1.levelSelectionScript"), mode != 0);
  EXPECT_EQ(run("get Mode"), std::to_string(mode)) << "kept after backing out";
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeSelection, ::testing::Values(0, 1, 2));

using ModeSelectionBack = MenuScene;

TEST_F(ModeSelectionBack, ReturnsToTheArmouryWithItsCameraOnAgain) {
  load();
  openModes();
  ok("click BackButtonFun");
  ok("frames 1");
  EXPECT_TRUE(active("ModeSelectionScript#1.mCam"));
  EXPECT_TRUE(active("ModeSelectionScript#1.wCam")) << "the armoury switches it on again";
  EXPECT_TRUE(active("ModeSelectionScript#1.weaponSelectionPanel"));
  EXPECT_FALSE(active("ModeSelectionScript#1.modeSelectionPanel"));
}

using LevelSelection = MenuScene;

TEST_F(LevelSelection, AFreshStoreOpensLevelOneOnlyAndWritesTheKeyOne) {
  load();
  openLevels(0);
  // Nothing was stored beforehand, so this 1 comes from opening the level screen, not from the
  // test's setup.
  EXPECT_EQ(run("get UnlockedLevel1"), "1");
  EXPECT_EQ(run("gets 1"), "1 0");
  auto* s = script<frontend::LevelSelection>("LevelSelection1");
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->levelButton[0]->object().child(0)->activeSelf());
  // Level one is open and the screen has 20 level buttons, which leaves 20 - 1 = 19 markers.
  EXPECT_EQ(markersShown(*s), 19);
  // The refused level comes first, so the same screen must still load an open one once the dialog
  // is closed. A locked choice is stored too, so "Level" goes from 2 to 1 here.
  ok("click LoadLevel 2");
  EXPECT_TRUE(active("LevelSelection1.lockDialog"));
  EXPECT_FALSE(active("LevelSelection1.loading"));
  ok("click OkButtonClick");
  ok("click LoadLevel 1");
  EXPECT_TRUE(active("LevelSelection1.loading"));
  ok("frames 10");
  EXPECT_EQ(run("scene"), "GamePlay");
  EXPECT_EQ(run("get Level"), "1");
}

TEST_F(LevelSelection, ALockedLevelWritesLevelWithTwoClicksInOneFrameAndLoadsNothing) {
  eng().store().setInt("UnlockedLevel1", 3);
  load();
  openLevels(0);
  ok("click LoadLevel 5");
  EXPECT_EQ(run("get Level"), "5");
  EXPECT_TRUE(active("LevelSelection1.lockDialog"));
  EXPECT_FALSE(active("LevelSelection1.loading"));
  // One press gives two click sounds on the locked path, both before any further frame runs.
  EXPECT_EQ(run("sounds"), "click click");
  EXPECT_EQ(run("log"), "5");
  // Ten frames are enough for an open level to reach its mission in the other tests, so still
  // being in the menu after as many shows that no load was begun.
  ok("frames 10");
  EXPECT_EQ(run("scene"), "MainMenu");
}

TEST_F(LevelSelection, WithEveryLevelOpenEveryMarkerHidesAndTheLastLevelLoads) {
  // The counter stands one past the 20 buttons, as it would after the last level is won, so hiding
  // the markers must cope with a value beyond the list.
  eng().store().setInt("UnlockedLevel3", 21);
  load();
  openLevels(2);
  auto* s = script<frontend::LevelSelection>("LevelSelection3");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->levelButton.size(), 20u);
  EXPECT_EQ(markersShown(*s), 0);
  ok("click LoadLevel 20");
  ok("frames 10");
  // Each mode has its own mission scene: mode 0 loads "GamePlay", mode 1 "GamePlay 1" and mode 2
  // "GamePlay 2".
  EXPECT_EQ(run("scene"), "GamePlay 2");
  EXPECT_EQ(run("get Level"), "20");
}

TEST_F(LevelSelection, AnOpenLevelPressedAgainDuringItsLoadStartsOneLoad) {
  eng().store().setInt("UnlockedLevel2", 4);
  load();
  openLevels(1);
  ok("click LoadLevel 2");
  ok("frames 1");
  // Runs the handler directly while the first load is under way. The choice is still written to
  // "Level", but the running load goes on.
  ok("call LevelSelection2.LoadLevel 4");
  // The bar is read after the second press, so the growth checked one frame later belongs to the
  // load that has outlived that press.
  const float bar = std::stof(run("field LevelSelection2.loadingbar"));
  ok("frames 1");
  EXPECT_GT(std::stof(run("field LevelSelection2.loadingbar")), bar);
  ok("frames 10");
  EXPECT_EQ(run("scene"), "GamePlay 1");
  EXPECT_EQ(run("get Level"), "4") << "the last choice is the one stored";
}

TEST_F(LevelSelection, TheUnlockButtonOpensTheNextLevelAtOnceButLeavesItsMarkerTillNextTime) {
  // With the counter at 3, levels 1 to 3 are open and the button should open level 4, whose button
  // is levelButton[3].
  eng().store().setInt("UnlockedLevel1", 3);
  load();
  openLevels(0);
  auto* s = script<frontend::LevelSelection>("LevelSelection1");
  ASSERT_NE(s, nullptr);
  ok("call LevelSelection1.Unlocklevelbutton");
  EXPECT_EQ(run("get UnlockedLevel1"), "4");
  EXPECT_EQ(run("get unlockleveladd1"), "1");
  // The counter is already 4, yet level 4 still shows its lock: the markers do not follow the
  // counter while the screen stays open.
  EXPECT_TRUE(s->levelButton[3]->object().child(0)->activeSelf());
  // Setting levelNum and calling Selectlevel skips LoadLevel's reading of the text, so this tests
  // the lock decision alone. It must go by the counter and not by the marker still showing.
  s->levelNum = 4;
  ok("call LevelSelection1.Selectlevel");
  EXPECT_FALSE(active("LevelSelection1.lockDialog"));
  EXPECT_TRUE(active("LevelSelection1.loading"));
}

class BadLevelText : public MenuScene, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadLevelText, LeavesAfterTheClickWithLevelAndLevelNumUnchanged) {
  // 7 differs from the value of an unset key and from levelNum's 1, so a stray write to either
  // would show.
  eng().store().setInt("Level", 7);
  load();
  openLevels(0);
  auto* s = script<frontend::LevelSelection>("LevelSelection1");
  ASSERT_NE(s, nullptr);
  // The text is handed over in C++ instead of within a command string, so empty texts and those
  // with a space at an end reach LoadLevel exactly as listed.
  eng().runHooks([&] { s->LoadLevel(GetParam()); });
  EXPECT_EQ(run("sounds"), "click");
  EXPECT_EQ(run("get Level"), "7");
  EXPECT_EQ(s->levelNum, 1);
  EXPECT_FALSE(active("LevelSelection1.lockDialog"));
  EXPECT_FALSE(active("LevelSelection1.loading"));
  EXPECT_THAT(run("log"), HasSubstr("is no level number"));
}

// The long numbers test the range. 2147483648 is one above the largest int32_t, 4294967297 is 2^32
// + 1 and would turn into level 1 if cut to 32 bits, and the twenty nines do not fit in 64 bits
// either.
INSTANTIATE_TEST_SUITE_P(Texts, BadLevelText,
                         ::testing::Values("", "abc", "1x", " 1", "1 ", "+1", "4294967297",
                                           "2147483648", "99999999999999999999", "0x10"));

TEST(ParseLevelNumber, TakesWholeDecimalNumbersThatFitIn32Bits) {
  int32_t n = 0;
  EXPECT_TRUE(frontend::parseLevelNumber("20", n));
  EXPECT_EQ(n, 20);
  // The largest int32_t is still taken, while the next number up is among the refused texts above.
  EXPECT_TRUE(frontend::parseLevelNumber("2147483647", n));
  EXPECT_EQ(n, 2147483647);
  // A minus sign is accepted although "+1" is refused, so success means a well-formed number and
  // not that such a level exists.
  EXPECT_TRUE(frontend::parseLevelNumber("-3", n));
  EXPECT_EQ(n, -3);
}

}  // namespace
}  // namespace menu_test
