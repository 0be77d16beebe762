// The menu scene's screens at a 1280 x 720 window and at a phone's 2340 x 1080: every button of
// the screen shown (or of the dialog open) lies on the screen, is big enough for a thumb and is the
// one a press at its middle reaches; the 16:9 frame keeps Back on the left edge and the cash on
// the right.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>

#include "engine/scene_object.h"
#include "engine/ui.h"
#include "platform/ui_hit.h"
#include "tests/support/menu_scene.h"

namespace menu_test {
namespace {

enum class Shown { MainMenu, Settings, Exit, Armoury, Unlock, Modes, Levels1, Levels3, Lock };

// A screen to lay out, with the name that goes into the test's name and the part of the scene
// whose buttons count.
struct Case {
  Shown shown;
  const char* name;
  const char* within;  // only the buttons under this object (the dialog open); "" for all
};

const Case kCases[] = {
    {Shown::MainMenu, "MainMenu", ""},
    {Shown::Settings, "Settings", "Canvas/SettingsDialogue"},
    {Shown::Exit, "Exit", "Canvas/ExitDialogue"},
    {Shown::Armoury, "Armoury", ""},
    {Shown::Unlock, "Unlock", "Canvas/UnlockDialog"},
    {Shown::Modes, "Modes", ""},
    {Shown::Levels1, "Levels1", ""},
    {Shown::Levels3, "Levels3", ""},
    {Shown::Lock, "Lock", "Canvas/LockDialog1"},
};

// A screen size in pixels, used only for working out rectangles and presses.
struct Size {
  int width, height;
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}
void PrintTo(const Size& s, std::ostream* os) {
  *os << s.width << "x" << s.height;
}

class MenuLayout : public MenuScene, public ::testing::WithParamInterface<std::tuple<Case, Size>> {
 protected:
  // Takes the freshly loaded main menu to the wanted screen by the same clicks a player makes. The
  // caller runs a frame afterwards, so the checks see the settled layout.
  void show(Shown s) {
    switch (s) {
      case Shown::MainMenu:
        return;
      case Shown::Settings:
        return ok("click SettingsButton");
      case Shown::Exit:
        // The frame between pressing and releasing lets the menu see the key down, which is what
        // opens the dialog.
        ok("key escape down");
        ok("frames 1");
        return ok("key escape up");
      case Shown::Armoury:
        return openArmoury();
      case Shown::Unlock:
        // Stored before the armoury opens. RightFun then moves on to another weapon, and it is
        // NextBtnFun on that weapon which brings up the unlock dialog.
        eng().store().setInt("TotalEarning", 1000);
        openArmoury();
        ok("click RightFun");
        ok("frames 1");
        return ok("click NextBtnFun");
      case Shown::Modes:
        return openModes();
      case Shown::Levels1:
        return openLevels(0);
      case Shown::Levels3:
        return openLevels(2);
      case Shown::Lock:
        openLevels(0);
        return ok("click LoadLevel 2");
    }
  }
};

bool under(const engine::SceneObject& o, const std::string& path) {
  // rfind with position 0 can match only at the start, so this is a prefix test. An empty path
  // accepts every object.
  return path.empty() || o.path().rfind(path, 0) == 0;
}

TEST_P(MenuLayout, EveryButtonShownIsOnScreenAndTakesThePressAtItsMiddle) {
  const auto& [c, size] = GetParam();
  load();
  ok("frames 1");
  show(c.shown);
  ok("frames 1");
  const glm::vec2 screen(static_cast<float>(size.width), static_cast<float>(size.height));
  int checked = 0;
  for (engine::Button* b : eng().scene()->findAll<engine::Button>()) {
    const engine::SceneObject& o = b->object();
    // With a dialog open, the buttons behind it are still active but covered, so they would fail
    // the press check below. The case's path leaves them out.
    if (!o.activeInHierarchy() || !under(o, c.within)) continue;
    const engine::RectTransform* r = o.getComponent<engine::RectTransform>();
    ASSERT_NE(r, nullptr) << o.path();
    // The rectangle is x, y, width and height, so z and w are sizes and not the far corner.
    const glm::vec4 px = r->pixelRect(screen);
    EXPECT_GE(px.x, 0.f) << o.path();
    EXPECT_GE(px.y, 0.f) << o.path();
    EXPECT_LE(px.x + px.z, screen.x + 0.5f) << o.path();
    EXPECT_LE(px.y + px.w, screen.y + 0.5f) << o.path();
    // The shorter side counts: at least 57.6 pixels on a 720-high screen and 86.4 on a 1080-high
    // one.
    EXPECT_GE(std::min(px.z, px.w), 0.08f * screen.y) << o.path() << " is too small to hit";
    const glm::vec2 middle(px.x + px.z / 2, px.y + px.w / 2);
    // Fails when something else lies over the middle of the button and would take the press, even
    // if the button itself is well placed.
    EXPECT_EQ(platform::buttonAt(*eng().scene(), middle, screen), b) << o.path();
    ++checked;
  }
  // Without this, a path in kCases that no longer matches any object would let the test pass with
  // nothing checked.
  EXPECT_GT(checked, 0);
}

// Nine screens at two sizes make 18 tests, with names such as "MainMenuAt1280x720".
INSTANTIATE_TEST_SUITE_P(
    Screens, MenuLayout,
    ::testing::Combine(::testing::ValuesIn(kCases),
                       ::testing::Values(Size{1280, 720}, Size{2340, 1080})),
    [](const auto& info) {
      const Size s = std::get<1>(info.param);
      return std::string(std::get<0>(info.param).name) + "At" + std::to_string(s.width) + "x" +
             std::to_string(s.height);
    });

using MenuFrame = MenuScene;

TEST_F(MenuFrame, OnAWidePhoneBackHugsTheLeftEdgeAndTheCashTheRight) {
  load();
  openArmoury();
  const glm::vec2 phone(2340.f, 1080.f);
  // A missing object is reported with its path and gives an empty rectangle, so the test goes on
  // instead of following a null pointer.
  auto rectOf = [&](const std::string& path) {
    engine::SceneObject* o = eng().scene()->find(path);
    EXPECT_NE(o, nullptr) << path;
    return o ? o->getComponent<engine::RectTransform>()->pixelRect(phone) : glm::vec4(0.f);
  };
  const glm::vec4 back = rectOf("Canvas/WeaponSelectionPanel/BackButton");
  const glm::vec4 cash = rectOf("Canvas/WeaponSelectionPanel/TotalEarningTxt");
  const glm::vec4 play = rectOf("Canvas/MainMenuPanel/PlayButton");
  // A 16:9 frame 1080 high is 1920 wide, which leaves 210 pixels on each side of a 2340-wide
  // screen. Back must start before pixel 70.2 and the cash must end after 2269.8, so both reach
  // out into those side strips.
  EXPECT_LT(back.x, 0.03f * phone.x);
  EXPECT_GT(cash.x + cash.z, 0.97f * phone.x);
  EXPECT_NEAR(play.x + play.z / 2, phone.x / 2, 1.f) << "content centred";
  // Width is 0.28 of the 1920-wide frame, or 537.6, and height is 0.17 of 1080, or 183.6: a ratio
  // of about 2.93. Taking the width from the full 2340 pixels would stretch the button.
  EXPECT_NEAR(play.z / play.w, (0.28f * 1080.f * 16.f / 9.f) / (0.17f * 1080.f), 0.01f)
      << "the Play button keeps its 16:9 shape";
}

}  // namespace
}  // namespace menu_test
