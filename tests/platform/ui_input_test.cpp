// The pointer and the keys: which widget is under a pixel, SDL events into game keys, look and
// button presses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/builtin_types.h"
#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/scene_script.h"
#include "engine/ui.h"
#include "platform/input.h"
#include "platform/ui_hit.h"

namespace {

using engine::Key;

std::vector<std::string> g_trace;

class PressProbe : public engine::SceneScript {
 public:
  void Pressed(const std::string& which) { g_trace.push_back("pressed " + which); }
  void OnPointerDown(const engine::PointerEvent& e) override { record("down", e); }
  void OnDrag(const engine::PointerEvent& e) override { record("drag", e); }
  void OnPointerUp(const engine::PointerEvent& e) override { record("up", e); }

 private:
  void record(const char* what, const engine::PointerEvent& e) {
    g_trace.push_back(object().name() + " " + what + " " + std::to_string(int(e.position.x)) + "," +
                      std::to_string(int(e.position.y)));
  }
};

void registerProbe() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::registerBuiltinTypes();
    engine::Registry::get().add<PressProbe>("PressProbe").handler("Pressed", &PressProbe::Pressed);
  });
}

// A 1000 x 500 pixel screen: a full-screen button at the back, two overlapping buttons, a
// non-interactable one, one under an inactive parent, a disabled one, a plain image, a lock marker
// inside a button, a label and an image that is no raycast target.
class Widgets : public ::testing::Test {
 protected:
  engine::Engine eng;

  void SetUp() override {
    registerProbe();
    g_trace.clear();
    eng.screen() = {1000, 500};
    eng.registerScene("Ui", [this](engine::Scene& s, std::string&) {
      handlers_ = &s.createObject("Handlers");
      handlers_->addComponent<PressProbe>();
      button(s, "Back", nullptr, 0, 0, 1, 1);
      button(s, "Left", nullptr, 0.1f, 0.1f, 0.3f, 0.3f).object().addComponent<PressProbe>();
      button(s, "Overlap", nullptr, 0.3f, 0.1f, 0.3f, 0.3f);
      button(s, "Greyed", nullptr, 0.6f, 0.6f, 0.3f, 0.3f).interactable = false;
      engine::SceneObject& off = s.createObject("Off");
      off.setActive(false);
      button(s, "Hidden", &off, 0.1f, 0.6f, 0.3f, 0.3f);
      button(s, "Disabled", nullptr, 0.6f, 0.1f, 0.1f, 0.1f).enabled = false;
      engine::SceneObject& img = s.createObject("Picture");
      rect(img, 0.45f, 0.45f, 0.1f, 0.1f);
      img.addComponent<engine::Image>();
      // A lock marker on Left counts as Left; a label and a decoration let presses through.
      engine::SceneObject& lock = s.createObject("Lock", s.find("Left"));
      rect(lock, 0.1f, 0.1f, 0.05f, 0.05f);
      lock.addComponent<engine::Image>();
      engine::SceneObject& caption = s.createObject("Caption");
      rect(caption, 0.3f, 0.1f, 0.3f, 0.3f);
      caption.addComponent<engine::Label>();
      engine::SceneObject& decor = s.createObject("Decor");
      rect(decor, 0.0f, 0.8f, 0.05f, 0.2f);
      decor.addComponent<engine::Image>().raycastTarget = false;
      return true;
    });
    ASSERT_TRUE(eng.loadScene("Ui"));
  }

  static engine::RectTransform& rect(engine::SceneObject& o, float x, float y, float w, float h) {
    auto& r = o.addComponent<engine::RectTransform>();
    r.x = x, r.y = y, r.width = w, r.height = h;
    return r;
  }
  engine::Button& button(engine::Scene& s, const std::string& name, engine::SceneObject* parent,
                         float x, float y, float w, float h) {
    engine::SceneObject& o = s.createObject(name, parent);
    rect(o, x, y, w, h);
    auto& b = o.addComponent<engine::Button>();
    b.onClick.bindings.push_back({handlers_, "PressProbe", "Pressed", name});
    return b;
  }
  std::string buttonAt(float x, float y) {
    engine::Button* b = platform::buttonAt(*eng.scene(), {x, y}, {1000, 500});
    return b ? b->object().name() : "none";
  }

  engine::SceneObject* handlers_ = nullptr;
};

TEST_F(Widgets, TheTopmostPressableButtonIsUnderAPixel) {
  struct Case {
    float x, y;
    const char* expected;
  };
  const Case cases[] = {
      {150, 100, "Left"},    {110, 60, "Left"},  // on its own lock marker
      {350, 100, "Overlap"},  // both contain it; the later one in scene order is on top
      {450, 100, "Overlap"},  // under a label
      {650, 350, "none"},     // the greyed one takes no press and covers Back
      {150, 350, "Back"},     // the one under an inactive parent is looked through
      {650, 75, "Back"},      // and the disabled one
      {500, 250, "none"},     // an image drawn above covers Back
      {10, 450, "Back"},      // a decoration that is no raycast target does not
      {0, 0, "Back"},        {999.5f, 499.5f, "Back"},
      {1000, 250, "none"},  // the right edge belongs to the next pixel, outside
      {-1, 250, "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(buttonAt(c.x, c.y), c.expected) << c.x << "," << c.y;
  eng.scene()->find("Back")->setActive(false);
  EXPECT_EQ(buttonAt(650, 350), "none");
}

TEST_F(Widgets, OnlyWidgetsWithScriptsArePointerTargets) {
  auto targetAt = [this](float x, float y) {
    engine::SceneObject* o = platform::pointerTargetAt(*eng.scene(), {x, y}, {1000, 500});
    return o ? o->name() : "none";
  };
  EXPECT_EQ(targetAt(150, 100), "Left");
  EXPECT_EQ(targetAt(350, 100), "Left");  // the script-less button above is looked through
  eng.scene()->find("Left")->getComponent<PressProbe>()->enabled = false;
  EXPECT_EQ(targetAt(150, 100), "none");
  EXPECT_EQ(targetAt(800, 400), "none");
}

// --- SDL events ---------------------------------------------------------------------------------

SDL_Event mouseButton(bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event mouseMotion(int x, int y, int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x, e.motion.y = y, e.motion.xrel = dx, e.motion.yrel = dy;
  return e;
}

SDL_Event keyEvent(bool down, SDL_Scancode code) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  return e;
}

TEST_F(Widgets, AClickPressesTheButtonItWentDownAndCameUpOn) {
  platform::InputRouter in(eng);
  // A high-DPI window: 500 x 250 points over 1000 x 500 pixels; points count from the top.
  in.setGeometry({500, 250}, {1000, 500});
  in.handle(mouseButton(true, 75, 200));  // pixel 151, 99: Left
  in.handle(mouseMotion(80, 200, 5, 0));
  in.handle(mouseButton(false, 80, 200));
  EXPECT_EQ(g_trace, (std::vector<std::string>{"Left down 151,99", "Left drag 161,99",
                                               "Left up 161,99", "pressed Left"}));
  // Down on one button and up on another presses neither.
  g_trace.clear();
  in.handle(mouseButton(true, 75, 200));
  in.handle(mouseButton(false, 225, 200));  // Overlap only
  EXPECT_EQ(g_trace, (std::vector<std::string>{"Left down 151,99", "Left up 451,99"}));
  EXPECT_FALSE(in.takeClickOnNothing());
}

// A loading overlay shown over the screen: the window's clicks reach none of the buttons under it.
TEST_F(Widgets, AClickOnAnOverlayPressesNothingUnderIt) {
  engine::SceneObject& overlay = eng.scene()->createObject("Loading");
  rect(overlay, 0, 0, 1, 1);
  overlay.addComponent<engine::Image>();
  platform::InputRouter in(eng);
  in.setGeometry({1000, 500}, {1000, 500});
  in.handle(mouseButton(true, 150, 400));  // pixel 150, 100: Left, under the overlay
  in.handle(mouseButton(false, 150, 400));
  EXPECT_THAT(g_trace, ::testing::Not(::testing::Contains("pressed Left")));
  overlay.setActive(false);
  in.handle(mouseButton(true, 150, 400));
  in.handle(mouseButton(false, 150, 400));
  EXPECT_THAT(g_trace, ::testing::Contains("pressed Left"));
}

TEST_F(Widgets, ACapturedMouseLooksAndFiresInsteadOfPressing) {
  platform::InputRouter in(eng);
  in.setGeometry({1000, 500}, {1000, 500});
  in.setCaptured(true);
  in.beginFrame();
  in.handle(mouseMotion(0, 0, 10, -4));
  in.handle(mouseMotion(0, 0, 10, 0));
  EXPECT_FLOAT_EQ(eng.input().look.x, 20 * in.lookDegreesPerPixel);
  EXPECT_FLOAT_EQ(eng.input().look.y, 4 * in.lookDegreesPerPixel);  // up the screen looks up
  in.handle(mouseButton(true, 150, 400));
  EXPECT_TRUE(eng.input().getKey(Key::Fire));
  in.beginFrame();
  EXPECT_EQ(eng.input().look, glm::vec2(0.f));
  in.handle(mouseButton(false, 150, 400));
  EXPECT_FALSE(eng.input().getKey(Key::Fire));
  EXPECT_TRUE(g_trace.empty());
  // Letting the mouse go mid-shot stops the shooting.
  in.handle(mouseButton(true, 150, 400));
  in.beginFrame();
  in.setCaptured(false);
  EXPECT_FALSE(eng.input().getKey(Key::Fire));
}

TEST(Keys, EachPhysicalKeyStandsForItsGameKey) {
  struct Case {
    SDL_Scancode code;
    std::optional<Key> key;
  };
  const Case cases[] = {
      {SDL_SCANCODE_W, Key::Forward},     {SDL_SCANCODE_UP, Key::Forward},
      {SDL_SCANCODE_S, Key::Backward},    {SDL_SCANCODE_DOWN, Key::Backward},
      {SDL_SCANCODE_A, Key::Left},        {SDL_SCANCODE_LEFT, Key::Left},
      {SDL_SCANCODE_D, Key::Right},       {SDL_SCANCODE_RIGHT, Key::Right},
      {SDL_SCANCODE_SPACE, Key::Jump},    {SDL_SCANCODE_E, Key::Use},
      {SDL_SCANCODE_R, Key::Reload},      {SDL_SCANCODE_F, Key::Fire},
      {SDL_SCANCODE_ESCAPE, Key::Escape}, {SDL_SCANCODE_AC_BACK, Key::Escape},
      {SDL_SCANCODE_Q, Key::Switch},      {SDL_SCANCODE_LSHIFT, Key::Run},
      {SDL_SCANCODE_H, Key::Heal},        {SDL_SCANCODE_Z, std::nullopt},
      {SDL_SCANCODE_TAB, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::keyForScancode(c.code), c.key) << SDL_GetScancodeName(c.code);
}

TEST(Keys, AKeyHeldTwiceStaysDownUntilBothLetGo) {
  platform::HeldKeys k;
  k.press(SDL_SCANCODE_W, Key::Forward);
  k.press(SDL_SCANCODE_UP, Key::Forward);
  k.beginFrame();
  k.release(SDL_SCANCODE_W);
  EXPECT_TRUE(k.held(Key::Forward));
  k.release(SDL_SCANCODE_UP);
  EXPECT_FALSE(k.held(Key::Forward));
}

TEST(Keys, ATapWithinOneFrameIsSeenForThatFrame) {
  engine::Engine eng;
  platform::InputRouter in(eng);
  in.beginFrame();
  in.handle(keyEvent(true, SDL_SCANCODE_E));
  in.handle(keyEvent(false, SDL_SCANCODE_E));
  EXPECT_TRUE(eng.input().getKey(Key::Use));  // the frame about to run sees the tap
  in.beginFrame();
  EXPECT_FALSE(eng.input().getKey(Key::Use));
  // Losing the focus lets go of everything, so no key is stuck down afterwards.
  in.handle(keyEvent(true, SDL_SCANCODE_D));
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  in.handle(focus);
  EXPECT_FALSE(eng.input().getKey(Key::Right));
  // Tab asks for the mouse, and is no game key.
  in.handle(keyEvent(true, SDL_SCANCODE_TAB));
  EXPECT_TRUE(in.takeCaptureToggle());
  EXPECT_FALSE(in.takeCaptureToggle());
}

}  // namespace
