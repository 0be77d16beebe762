// Fingers through the input router: the game's buttons take a touch first, each finger keeps the
// control it landed on, several work at once, the free mouse is one more finger, and the trip to
// the background lets go of everything.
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

namespace {

using engine::Key;

std::vector<std::string> g_pressed;

class TapProbe : public engine::SceneScript {
 public:
  void Tapped(const std::string& which) { g_pressed.push_back(which); }
};

// Any scene's controller with a pause of its own (a mission, the tutorial, the vehicle run).
class PausingController : public engine::SceneScript {
 public:
  engine::SceneObject* pausePanel = nullptr;
  void PauseButton() {
    g_pressed.push_back("paused");
    engine().time().timeScale = 0;
    if (pausePanel) pausePanel->setActive(true);
  }
  void ResumeButton() {
    g_pressed.push_back("resumed");
    engine().time().timeScale = 1;
    if (pausePanel) pausePanel->setActive(false);
  }
};

// A 1000 x 500 pixel screen with a pause button at the top left, over the stick's half, and the
// controls a HUD would publish.
class Fingers : public ::testing::Test {
 protected:
  engine::Engine eng;
  platform::InputRouter router{eng};

  void SetUp() override {
    static std::once_flag once;
    std::call_once(once, [] {
      engine::registerBuiltinTypes();
      engine::Registry::get().add<TapProbe>("TapProbe").handler("Tapped", &TapProbe::Tapped);
      engine::Registry::get()
          .add<PausingController>("PausingController")
          .field("pausePanel", &PausingController::pausePanel)
          .handler("PauseButton", &PausingController::PauseButton)
          .handler("ResumeButton", &PausingController::ResumeButton);
    });
    g_pressed.clear();
    eng.screen() = {1000, 500};
    router.setGeometry({1000, 500}, {1000, 500});
    eng.registerScene("Thumbs", [](engine::Scene& s, std::string&) {
      engine::SceneObject& probe = s.createObject("Probe");
      probe.addComponent<TapProbe>();
      auto& controller = s.createObject("Controller").addComponent<PausingController>();
      controller.pausePanel = &s.createObject("PausePanel");
      controller.pausePanel->setActive(false);
      engine::SceneObject& pause = s.createObject("Pause");
      auto& r = pause.addComponent<engine::RectTransform>();
      r.x = 0, r.y = 0.8f, r.width = 0.1f, r.height = 0.2f;
      auto& b = pause.addComponent<engine::Button>();
      b.onClick.bindings.push_back({&probe, "TapProbe", "Tapped", "pause"});
      return true;
    });
    ASSERT_TRUE(eng.loadScene("Thumbs"));
    eng.input().touchControls = {
        {"stick", {0, 0, 500, 400}}, {"look", {500, 0, 500, 500}}, {"fire", {800, 50, 100, 100}}};
  }

  // y from the top, as SDL gives it.
  void finger(Uint32 type, int64_t id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 7;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    router.handle(e);
  }
  void mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.which = which;
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.which = which;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    router.handle(e);
  }
};

TEST_F(Fingers, AGameButtonTakesTheTouchBeforeTheControlsUnderIt) {
  finger(SDL_FINGERDOWN, 1, 0.05f, 0.1f);
  finger(SDL_FINGERMOTION, 1, 0.06f, 0.12f);
  EXPECT_FALSE(eng.input().stick.held);
  EXPECT_EQ(eng.input().move, glm::vec2(0.f));
  finger(SDL_FINGERUP, 1, 0.06f, 0.12f);
  EXPECT_EQ(g_pressed, std::vector<std::string>{"pause"});
}

TEST_F(Fingers, EachFingerKeepsItsControlAndAllWorkAtOnce) {
  finger(SDL_FINGERDOWN, 1, 0.25f, 0.6f);  // stick
  finger(SDL_FINGERDOWN, 2, 0.7f, 0.5f);   // look
  finger(SDL_FINGERDOWN, 3, 0.85f, 0.8f);  // fire
  // The stick finger wanders over the look half: it still walks.
  finger(SDL_FINGERMOTION, 1, 0.6f, 0.6f);
  finger(SDL_FINGERMOTION, 2, 0.75f, 0.5f);
  EXPECT_TRUE(eng.input().stick.held);
  EXPECT_GT(eng.input().move.x, 0.9f);
  EXPECT_TRUE(eng.input().run);
  EXPECT_GT(eng.input().look.x, 0.f);
  EXPECT_FLOAT_EQ(eng.input().look.y, 0.f);
  EXPECT_TRUE(eng.input().getKey(Key::Fire));

  finger(SDL_FINGERUP, 1, 0.6f, 0.6f);
  EXPECT_FALSE(eng.input().stick.held);
  EXPECT_EQ(eng.input().move, glm::vec2(0.f));
  // Fire stays for the frame that saw the tap, then lets go.
  finger(SDL_FINGERUP, 3, 0.85f, 0.8f);
  router.beginFrame();
  EXPECT_FALSE(eng.input().getKey(Key::Fire));
  EXPECT_EQ(eng.input().look, glm::vec2(0.f));
  EXPECT_TRUE(g_pressed.empty());
}

TEST_F(Fingers, TheStickRestsInsideItsDeadZone) {
  finger(SDL_FINGERDOWN, 1, 0.25f, 0.6f);
  finger(SDL_FINGERMOTION, 1, 0.255f, 0.6f);
  EXPECT_TRUE(eng.input().stick.held);
  EXPECT_EQ(eng.input().move, glm::vec2(0.f));
}

TEST_F(Fingers, TheFreeMouseIsOneMoreFingerButClicksTheLookAreaToTakeThePointer) {
  mouse(SDL_MOUSEBUTTONDOWN, 250, 300);
  mouse(SDL_MOUSEMOTION, 250, 200);
  EXPECT_TRUE(eng.input().stick.held);
  EXPECT_GT(eng.input().move.y, 0.5f);
  mouse(SDL_MOUSEBUTTONUP, 250, 200);
  EXPECT_FALSE(eng.input().stick.held);

  mouse(SDL_MOUSEBUTTONDOWN, 700, 250);
  EXPECT_TRUE(router.takeClickOnNothing());
  mouse(SDL_MOUSEMOTION, 750, 250);
  EXPECT_EQ(eng.input().look, glm::vec2(0.f));
  mouse(SDL_MOUSEBUTTONUP, 750, 250);

  // A phone's SDL also reports each finger as a mouse: that copy is not a second touch.
  mouse(SDL_MOUSEBUTTONDOWN, 850, 400, SDL_TOUCH_MOUSEID);
  EXPECT_FALSE(eng.input().getKey(Key::Fire));
  EXPECT_FALSE(router.touchSeen());
}

TEST_F(Fingers, GoingToTheBackgroundLetsGoOfEveryFinger) {
  finger(SDL_FINGERDOWN, 1, 0.25f, 0.6f);
  finger(SDL_FINGERMOTION, 1, 0.25f, 0.3f);
  finger(SDL_FINGERDOWN, 3, 0.85f, 0.8f);
  // Raised as a phone raises it: the life cycle's watch acts inside the push.
  SDL_Event e{};
  e.type = SDL_APP_WILLENTERBACKGROUND;
  SDL_PushEvent(&e);
  EXPECT_TRUE(router.takeBackground());
  EXPECT_FALSE(eng.input().stick.held);
  EXPECT_EQ(eng.input().move, glm::vec2(0.f));
  EXPECT_FALSE(eng.input().getKey(Key::Fire));
  // A lift that comes later finds nothing to end.
  finger(SDL_FINGERUP, 3, 0.85f, 0.8f);
  // The scene's controller was paused through its own handler, once: a frozen game is left be.
  EXPECT_EQ(g_pressed, std::vector<std::string>{"paused"});
  SDL_PushEvent(&e);
  SDL_FlushEvent(e.type);
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  router.handle(lost);
  EXPECT_EQ(g_pressed, std::vector<std::string>{"paused"});
  EXPECT_EQ(eng.time().timeScale, 0.f);
}

TEST_F(Fingers, TheBackKeyOpensThePausePanelAndClosesItButLeavesAFrozenGame) {
  auto back = [this](Uint32 type) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
    router.handle(e);
  };
  back(SDL_KEYDOWN);
  EXPECT_TRUE(eng.input().getKey(Key::Escape));  // the game still sees its escape key
  back(SDL_KEYDOWN);                             // held, not pressed again
  back(SDL_KEYUP);
  router.beginFrame();
  back(SDL_KEYDOWN);
  back(SDL_KEYUP);
  router.beginFrame();
  EXPECT_EQ(g_pressed, (std::vector<std::string>{"paused", "resumed"}));
  EXPECT_EQ(eng.time().timeScale, 1.f);
  // A result screen: frozen, no pause panel open.
  eng.time().timeScale = 0;
  back(SDL_KEYDOWN);
  EXPECT_EQ(g_pressed.size(), 2u);
}

TEST_F(Fingers, OnTheDesktopLosingTheFocusIsGoingToTheBackground) {
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  router.handle(lost);
  EXPECT_TRUE(router.takeBackground());
  EXPECT_EQ(g_pressed, std::vector<std::string>{"paused"});
}

}  // namespace

namespace {

TEST_F(Fingers, AFingerOnAGreyedButtonIsThatButtonsAndTurnsNothing) {
  engine::SceneObject& greyed = eng.scene()->createObject("Heal");
  auto& r = greyed.addComponent<engine::RectTransform>();
  r.x = 0.6f, r.y = 0.3f, r.width = 0.1f, r.height = 0.2f;  // on the look half
  greyed.addComponent<engine::Button>().interactable = false;
  finger(SDL_FINGERDOWN, 1, 0.65f, 0.6f);
  finger(SDL_FINGERMOTION, 1, 0.95f, 0.6f);
  EXPECT_EQ(eng.input().look, glm::vec2(0.f));
  finger(SDL_FINGERUP, 1, 0.95f, 0.6f);
  EXPECT_TRUE(g_pressed.empty());
  // Just beside it the look area starts.
  finger(SDL_FINGERDOWN, 2, 0.72f, 0.6f);
  finger(SDL_FINGERMOTION, 2, 0.8f, 0.6f);
  EXPECT_GT(eng.input().look.x, 0.f);
}

TEST_F(Fingers, ANewSceneStartsWithEveryFingerAndKeyLetGo) {
  finger(SDL_FINGERDOWN, 1, 0.85f, 0.8f);  // fire
  router.setKey(-5, Key::Forward, true);
  router.beginFrame();
  ASSERT_TRUE(eng.input().getKey(Key::Fire));
  ASSERT_TRUE(eng.loadScene("Thumbs"));
  router.beginFrame();
  EXPECT_FALSE(eng.input().getKey(Key::Fire));
  EXPECT_FALSE(eng.input().getKey(Key::Forward));
  // The finger's lift later changes nothing; a new touch works as ever.
  finger(SDL_FINGERUP, 1, 0.85f, 0.8f);
  finger(SDL_FINGERDOWN, 2, 0.85f, 0.8f);
  EXPECT_TRUE(eng.input().getKey(Key::Fire));
}

TEST_F(Fingers, TheClickThatBringsTheWindowBackFiresNothing) {
  router.setCaptured(true);
  SDL_Event gained{};
  gained.type = SDL_WINDOWEVENT;
  gained.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  router.handle(gained);
  mouse(SDL_MOUSEBUTTONDOWN, 700, 250);
  EXPECT_FALSE(eng.input().getKey(Key::Fire));
  router.beginFrame();
  mouse(SDL_MOUSEBUTTONUP, 700, 250);
  EXPECT_FALSE(eng.input().getKey(Key::Fire));
  // The next click is a shot.
  mouse(SDL_MOUSEBUTTONDOWN, 700, 250);
  EXPECT_TRUE(eng.input().getKey(Key::Fire));
}

}  // namespace
