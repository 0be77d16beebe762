// Every screen of the game, sized for a thumb and an eye: on a 6.5-inch 2340 x 1080 phone
// everything pressable is at least 48 dp across and every text at least 12 sp, at every control
// size and on either hand; on the desktop the window's height stands for that phone's short
// side. Walks every scene of the catalogue: every button, drag target and pedal of the scene tree
// (the dialogs and panels that open later are in the tree, switched off), the thumb controls a
// mission publishes, the settings screen with its layout editor open.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/game.h"
#include "engine/engine.h"
#include "engine/event_trigger.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "missions/drive_pedal.h"

namespace {

// The phone, in its own pixels.
const double kPhoneWidth = 2340, kPhoneHeight = 1080, kPhoneInches = 6.5;
double pxPerDp() {
  return std::hypot(kPhoneWidth, kPhoneHeight) / kPhoneInches / 160.0;
}
// On a screen `height` pixels high.
float dpToPx(double dp, float height) {
  return static_cast<float>(dp * pxPerDp() * height / kPhoneHeight);
}

struct Size {
  int width, height;
};
const Size kSizes[] = {{1280, 720}, {2340, 1080}};

app::GameOptions memoryStore() {
  app::GameOptions o;
  o.store = ":memory:";
  return o;
}

// One scene as a player finds it with these settings, checked at both sizes; every fault is
// named with its scene, settings and object.
class Walk {
 public:
  Walk(const std::string& scene, int controlSize, bool leftHanded)
      : scene_(scene),
        where_(scene + " (control size " + std::to_string(controlSize) + " %" +
               (leftHanded ? ", left-handed" : "") + ")") {
    engine::SaveStore& store = game_.engine().store();
    // What the roads into these scenes always write first.
    store.setInt("Level", 1);
    store.setInt("Vehicle", 1);
    store.setInt("ControlSize", controlSize);
    store.setInt("LeftHanded", leftHanded ? 1 : 0);
  }

  void run(const std::vector<std::string>& steps) {
    std::ostringstream err;
    ASSERT_FALSE(game_.loadStartScene(scene_, err)) << err.str();
    ok("frames 2");
    for (const std::string& step : steps) ok(step);
    ASSERT_EQ(game_.engine().scene()->name(), scene_) << "the steps left the scene";
    for (Size s : kSizes) {
      game_.engine().screen().width = s.width;
      game_.engine().screen().height = s.height;
      ok("frames 1");
      check({static_cast<float>(s.width), static_cast<float>(s.height)});
    }
  }

  int targets = 0, controls = 0, texts = 0;

 private:
  void ok(const std::string& command) {
    std::optional<std::string> answer = driver_.execute(command);
    ASSERT_EQ(answer.value_or(""), "ok") << where_ << ": " << command;
  }

  void check(glm::vec2 screen) {
    const float least = dpToPx(48, screen.y);
    const float leastText = dpToPx(12, screen.y);  // sp and dp meet at the default text size
    const std::string at = where_ + " at " + std::to_string(static_cast<int>(screen.x)) + "x" +
                           std::to_string(static_cast<int>(screen.y)) + ": ";
    auto target = [&](const std::string& name, glm::vec4 px) {
      ++targets;
      EXPECT_GE(std::min(px.z, px.w), least - 0.5f) << at << name << " is " << px.z << " x " << px.w
                                                    << " px, under 48 dp (" << least << " px)";
    };
    // Switched off or not: a dialog is a button's parent switched on later, in the same place.
    game_.engine().scene()->forEachObject([&](engine::SceneObject& o) {
      const auto* rect = o.getComponent<engine::RectTransform>();
      if (o.getComponent<engine::Button>() || o.getComponent<engine::EventTrigger>() ||
          o.getComponent<missions::DrivePedal>()) {
        EXPECT_NE(rect, nullptr) << at << o.path() << " is pressable but has no place";
        if (rect) target(o.path(), rect->pixelRect(screen));
      }
      if (const auto* label = o.getComponent<engine::Label>()) {
        ++texts;
        // fontSize is in pixels of a 720-high screen.
        EXPECT_GE(label->fontSize * screen.y / 720.f, leastText - 0.01f)
            << at << o.path() << " (\"" << label->text << "\") is smaller than 12 sp";
      }
    });
    // The thumb controls of a mission; the stick and look areas are halves of the screen.
    for (const engine::TouchControl& c : game_.engine().input().touchControls) {
      ++controls;
      target("the " + c.name + " control", c.rect);
    }
  }

  std::string scene_, where_;
  app::Game game_{memoryStore()};
  app::Driver driver_{game_.engine()};
};

// The screens that open by a press and build widgets of their own as they do.
std::vector<std::string> stepsInto(const std::string& scene) {
  if (scene == "MainMenu")
    return {"click SettingsButton", "click OpenButton", "click LayoutButton", "frames 1"};
  return {};
}

TEST(ThumbSizes, EveryPressableTargetIs48DpAndEveryText12SpOnEveryScreen) {
  std::vector<std::string> scenes;
  {
    app::Game game(memoryStore());
    scenes = game.engine().sceneNames();
  }
  ASSERT_GE(scenes.size(), 9u);
  int targets = 0, missionControls = 0;
  for (const std::string& scene : scenes) {
    for (int controlSize : {60, 100, 150})
      for (bool leftHanded : {false, true}) {
        Walk walk(scene, controlSize, leftHanded);
        walk.run(stepsInto(scene));
        if (HasFatalFailure()) return;
        targets += walk.targets;
        missionControls += walk.controls;
      }
  }
  EXPECT_GT(targets, 500) << "the walk found too little to press";
  EXPECT_GT(missionControls, 0) << "no mission published its thumb controls";
}

}  // namespace
