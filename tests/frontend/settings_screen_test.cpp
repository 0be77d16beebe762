// The settings screen on the real menu scene: reached from the settings dialog, every row's
// arrows write the store under the row's key within its range, and the row shows the value.
#include "frontend/settings_screen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/save_store.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "foundation/player_settings.h"
#include "tests/support/menu_scene.h"

namespace menu_test {
namespace {

class SettingsScreenTest : public MenuScene {
 protected:
  // Leaves every test on the first page of the open settings screen, reached through the dialog as
  // a player would.
  void SetUp() override {
    load();
    ok("frames 1");
    ok("click SettingsButton");
    ok("click OpenButton");
    ok("frames 1");
  }
  // The row's text as the screen shows it. rowKeys() and valueTexts share one order, so the key's
  // position picks the text. An unknown key gives a message that matches no expected value and
  // names the key in the failure.
  std::string shown(const std::string& key) {
    const auto& keys = frontend::SettingsScreen::rowKeys();
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == key) return run("field SettingsScreen.valueTexts[" + std::to_string(i) + "]");
    return "(no row " + key + ")";
  }
};

TEST_F(SettingsScreenTest, OpensFromTheDialogAndBackReturnsToIt) {
  EXPECT_TRUE(active("SettingsScreen.settingsPanel"));
  EXPECT_FALSE(active("SettingsScreen.settingsDialogue"));
  ok("click BackButton");
  EXPECT_FALSE(active("SettingsScreen.settingsPanel"));
  EXPECT_TRUE(active("SettingsScreen.settingsDialogue"));
}

// One row, the arrows pressed on it from a fresh store, and what must then be stored and shown.
struct StepCase {
  std::string key;
  std::string presses;  // "+" and "-" in order
  int32_t stored;
  std::string text;
};
// GoogleTest prints a parameter through this operator, so a failure names the row and its presses.
std::ostream& operator<<(std::ostream& o, const StepCase& c) {
  return o << c.key << " " << c.presses;
}

class Steps : public SettingsScreenTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(Steps, TheArrowsStoreTheValueWithinItsRangeAndShowIt) {
  const StepCase& c = GetParam();
  // Each character becomes a press of its own: "++" on LookSensitivity clicks "Step
  // LookSensitivity +" twice.
  for (char way : c.presses) ok("click Step " + c.key + " " + std::string(1, way));
  EXPECT_EQ(eng().store().getInt(c.key), c.stored);
  EXPECT_EQ(shown(c.key), c.text);
}

// Percent rows move by 10 and stop at their ends: LookSensitivity goes from 100 to 120 with "++",
// and a long run of "-" stays at 10. On/off rows flip with either arrow. FrameCap goes round, from
// 60 to unlimited (-1) to 30 and back to 60. RunGhostOff stores the opposite of what it shows, so
// 1 reads "OFF".
INSTANTIATE_TEST_SUITE_P(
    Rows, Steps,
    ::testing::Values(
        StepCase{"LookSensitivity", "++", 120, "120 %"},
        StepCase{"LookSensitivity", "-----------", 10, "10 %"},
        StepCase{"InvertLook", "+", 1, "ON"}, StepCase{"InvertLook", "+-", 0, "OFF"},
        StepCase{"ControlSize", "++++++++", 150, "150 %"},
        StepCase{"ControlSize", "-----", 60, "60 %"},
        StepCase{"ControlOpacity", "----------", 20, "20 %"},
        StepCase{"ControlOpacity", "+", 100, "100 %"}, StepCase{"LeftHanded", "+", 1, "ON"},
        StepCase{"ReduceMotion", "-", 1, "ON"}, StepCase{"FrameCap", "+", -1, "UNLIMITED"},
        StepCase{"FrameCap", "++", 30, "30 FPS"}, StepCase{"FrameCap", "-", 30, "30 FPS"},
        StepCase{"FrameCap", "+++", 60, "60 FPS"}, StepCase{"RenderScale", "-", 90, "90 %"},
        StepCase{"RenderScale", "--------", 50, "50 %"}, StepCase{"RenderScale", "+", 100, "100 %"},
        StepCase{"RunGhostOff", "+", 1, "OFF"}, StepCase{"RunGhostOff", "-+", 0, "ON"}));

// The second page's rows, on a phone with a gyroscope.
class AimSteps : public SettingsScreenTest, public ::testing::WithParamInterface<StepCase> {
 protected:
  // The gyroscope is announced before the page is turned, because the page decides which rows to
  // show when it opens.
  void SetUp() override {
    SettingsScreenTest::SetUp();
    eng().input().gyroPresent = true;
    ok("click PageButton");
  }
};

TEST_P(AimSteps, TheArrowsStoreTheValueWithinItsRangeAndShowIt) {
  const StepCase& c = GetParam();
  for (char way : c.presses) ok("click Step " + c.key + " " + std::string(1, way));
  EXPECT_EQ(eng().store().getInt(c.key), c.stored);
  EXPECT_EQ(shown(c.key), c.text);
}

// No presses means the untouched row. Vibration goes round through -1, 0 and 2, shown as OFF,
// LIGHT and STRONG. AimAssist shows 50 % for a stored 0, so its off state needs -1: five presses
// down from 50 store -1 and not 0, and one press up from there gives 10.
INSTANTIATE_TEST_SUITE_P(
    Rows, AimSteps,
    ::testing::Values(
        StepCase{"Vibration", "", 0, "LIGHT"}, StepCase{"Vibration", "-", -1, "OFF"},
        StepCase{"Vibration", "+", 2, "STRONG"}, StepCase{"Vibration", "++", -1, "OFF"},
        StepCase{"Gyro", "", 0, "OFF"}, StepCase{"Gyro", "+", 1, "ON"},
        StepCase{"Gyro", "-", 2, "AIMING"}, StepCase{"GyroSensitivityX", "+", 110, "110 %"},
        StepCase{"GyroSensitivityY", "----------", 10, "10 %"},
        StepCase{"GyroInvert", "+", 1, "ON"}, StepCase{"AimAssist", "", 0, "50 %"},
        StepCase{"AimAssist", "-", 40, "40 %"}, StepCase{"AimAssist", "-----", -1, "OFF"},
        StepCase{"AimAssist", "-----+", 10, "10 %"}, StepCase{"AimAssist", "++++++", 100, "100 %"},
        StepCase{"SimpleFire", "+", 1, "ON"}));

TEST_F(SettingsScreenTest, ThePageButtonGoesBetweenThePagesAndOnlyAGyroscopeShowsItsRows) {
  EXPECT_TRUE(active("SettingsScreen.generalRows"));
  EXPECT_FALSE(active("SettingsScreen.aimRows"));
  ok("click PageButton");
  EXPECT_FALSE(active("SettingsScreen.generalRows"));
  EXPECT_TRUE(active("SettingsScreen.aimRows"));
  // The button's caption names the page it leads to, not the one shown, so it reads "GENERAL"
  // while the aim rows are up.
  EXPECT_EQ(run("field SettingsScreen.pageCaption"), "GENERAL");
  // Headless there is no gyroscope: its rows are hidden, the others are there.
  EXPECT_EQ(run("tree Canvas/SettingsPanel/AimRows/Gyro"), "none");
  EXPECT_NE(run("tree Canvas/SettingsPanel/AimRows/AimAssist"), "none");
  // The hidden row's arrow cannot be pressed, so the command must answer with something other than
  // "ok".
  EXPECT_NE(run("click Step Gyro +"), "ok");
  // A reading of zero on all axes is enough: that a reading came at all is what counts, not its
  // value.
  ok("sensor gyro 0 0 0");  // a reading: there is one after all
  // Two presses leave the aim page and open it again, after which the gyroscope's rows are there.
  ok("click PageButton");
  ok("click PageButton");
  EXPECT_NE(run("tree Canvas/SettingsPanel/AimRows/Gyro"), "none");
  ok("click Step Gyro +");
  EXPECT_EQ(eng().store().getInt("Gyro"), 1);
  ok("click PageButton");
  EXPECT_EQ(run("field SettingsScreen.pageCaption"), "AIM & FEEL");
}

TEST_F(SettingsScreenTest, AStoredValueOutOfRangeShowsAndStepsFromItsNearestEnd) {
  // Written straight to the store while the screen is open, so Back and Open are needed below for
  // the rows to read the new values.
  eng().store().setInt("ControlSize", 5000);
  eng().store().setInt("FrameCap", 45);
  ok("click BackButton");
  ok("click OpenButton");
  EXPECT_EQ(shown("ControlSize"), "150 %");
  EXPECT_EQ(shown("FrameCap"), "60 FPS");
  // The step starts from the 150 that is shown, giving 140. Starting from the stored 5000 would
  // leave the value far out of range.
  ok("click Step ControlSize -");
  EXPECT_EQ(eng().store().getInt("ControlSize"), 140);
}

TEST_F(SettingsScreenTest, AnArrowNeverMovesAStoredValueBeyondItsRangeTheWrongWay) {
  eng().store().setInt("LookSensitivity", 500);  // more than the arrows reach, less than the most
  // Plain clamping after the step would pull 500 down to the arrows' upper end, so a press on "+"
  // would lower the value. It must stay as it is.
  ok("click Step LookSensitivity +");
  EXPECT_EQ(eng().store().getInt("LookSensitivity"), 500);
  // Downwards the value moves by one ordinary step, 500 - 10 = 490, and does not jump to the end
  // of the arrows' range.
  ok("click Step LookSensitivity -");
  EXPECT_EQ(eng().store().getInt("LookSensitivity"), 490);
}

TEST_F(SettingsScreenTest, AStepOfNoRowIsLoggedAndChangesNothing) {
  forget();
  // "Music" is a real key, used by the main menu's sound switch, but it has no row here. The call
  // goes straight to Step, as no such arrow exists to click.
  ok("call SettingsScreen.Step Music +");
  EXPECT_EQ(eng().store().getInt("Music"), 0);
  EXPECT_NE(run("log").find("no setting step"), std::string::npos);
}

}  // namespace
}  // namespace menu_test

namespace menu_test {
namespace {

// The layout editor: a thumb's drag on a control's handle, as the touch path delivers it.
class LayoutEditor : public SettingsScreenTest {
 protected:
  void SetUp() override {
    SettingsScreenTest::SetUp();
    ok("click LayoutButton");
    ok("frames 1");
  }
  // The handle's rectangle in pixels at the engine's current screen size, measured from the bottom
  // left. A missing handle is reported and gives an empty rectangle.
  glm::vec4 handle(const std::string& widget) {
    engine::SceneObject* o =
        eng().scene()->find("Canvas/SettingsPanel/LayoutPanel/Handle" + widget);
    EXPECT_NE(o, nullptr) << widget;
    if (!o) return glm::vec4(0.f);
    return o->getComponent<engine::RectTransform>()->pixelRect(
        {static_cast<float>(eng().screen().width), static_cast<float>(eng().screen().height)});
  }
  // A touch command's point: fractions from the top left.
  static std::string at(glm::vec2 p) {
    // Pixel rectangles count y from the bottom and touches from the top, so y is turned over: the
    // point (640, 180) becomes "0.5 0.75". The 1280 x 720 here must agree with the engine's screen
    // size, which handle() uses.
    return std::to_string(p.x / 1280.f) + " " + std::to_string(1.f - p.y / 720.f);
  }
  glm::vec2 middle(const std::string& widget) {
    glm::vec4 r = handle(widget);
    return {r.x + r.z / 2, r.y + r.w / 2};
  }
};

TEST_F(LayoutEditor, ADraggedControlIsStoredWhereItWasLeftAndResetPutsItBack) {
  // The target is a fifth of the screen to the left and a fifth up, and the finger passes the
  // halfway point before it gets there.
  glm::vec2 from = middle("Fire"), to = from + glm::vec2(-256.f, 144.f);
  ok("touch down 1 " + at(from));
  ok("touch move 1 " + at(from + (to - from) * 0.5f));
  ok("touch move 1 " + at(to));
  ok("touch up 1 " + at(to));
  ok("frames 1");
  EXPECT_NEAR(middle("Fire").x, to.x, 1.5f);
  EXPECT_NEAR(middle("Fire").y, to.y, 1.5f);
  foundation::TouchLayout stored = foundation::TouchLayout::read(eng().store());
  // Stops the test if no place was stored, since the next lines dereference the result.
  ASSERT_TRUE(stored.centre("fire"));
  // Places are stored as fractions of the screen with y from the bottom, so they are scaled back
  // to pixels to compare with the finger's target.
  EXPECT_NEAR(stored.centre("fire")->x * 1280.f, to.x, 1.5f);
  EXPECT_NEAR(stored.centre("fire")->y * 720.f, to.y, 1.5f);
  EXPECT_FALSE(stored.centre("jump")) << "only what was dragged";

  // Leaving and coming back shows the stored place.
  ok("click LayoutDoneButton");
  // The place must come from the store this time, and not from where the drag happened to leave
  // the handle.
  ok("click LayoutButton");
  EXPECT_NEAR(middle("Fire").x, to.x, 1.5f);

  ok("click ResetLayoutButton");
  EXPECT_NEAR(middle("Fire").x, from.x, 0.5f);
  EXPECT_EQ(eng().store().getString("TouchLayout"), "");
}

TEST_F(LayoutEditor, HandlesShowAsTheMissionWillAndTheLayoutIsKeptUnmirrored) {
  // Measured before any setting changes, as the base for the size check below.
  const float width = handle("Fire").z;
  // The editor has to be closed first, because the arrows for LeftHanded and ControlSize are on
  // the settings page behind it.
  ok("click LayoutDoneButton");
  ok("click Step LeftHanded +");
  ok("click Step ControlSize +");
  ok("click LayoutButton");
  glm::vec2 from = middle("Fire");
  EXPECT_LT(from.x, 640.f) << "shown where the mission will show it";
  // One press takes ControlSize from 100 to 110 %, hence the factor of 1.1.
  EXPECT_NEAR(handle("Fire").z, width * 1.1f, 0.5f) << "and at the size it will have there";
  glm::vec2 to = from + glm::vec2(128.f, 0.f);
  ok("touch down 1 " + at(from));
  ok("touch move 1 " + at(to));
  ok("touch up 1 " + at(to));
  EXPECT_NEAR(middle("Fire").x, to.x, 1.5f);
  foundation::TouchLayout stored = foundation::TouchLayout::read(eng().store());
  ASSERT_TRUE(stored.centre("fire"));
  // The editor shows the left-handed layout, but x is stored as for a right-handed one: a handle
  // left at pixel 300 is stored as 980 of 1280. Storing the shown place would mirror it a second
  // time in the mission.
  EXPECT_NEAR(stored.centre("fire")->x * 1280.f, 1280.f - to.x, 1.5f);
}

TEST_F(LayoutEditor, AControlCannotBeDraggedOffItsFrame) {
  glm::vec2 from = middle("Jump");
  ok("touch down 1 " + at(from));
  // In touch fractions "1 0" is the top right corner of the screen, so the finger ends at the very
  // edge.
  ok("touch move 1 1 0");
  ok("touch up 1 1 0");
  foundation::TouchLayout stored = foundation::TouchLayout::read(eng().store());
  ASSERT_TRUE(stored.centre("jump"));
  EXPECT_LE(stored.centre("jump")->x, 1.f);
  EXPECT_GE(stored.centre("jump")->y, 0.f);
}

}  // namespace
}  // namespace menu_test
