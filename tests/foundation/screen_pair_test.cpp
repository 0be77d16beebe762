// Showing and hiding a screen of the menu scene: panel first, then the script's object.
#include "foundation/screen_pair.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/scene_script.h"

namespace {

using ::testing::ElementsAre;

// Checks the order in which ShowScreen and HideScreen switch a panel and a script object, and what
// happens when one of the two is null. Both objects start inactive, and a PanelWatcher on the
// script object appends to this vector, at each hook, whether the panel was on at that moment. The
// order is read back from those lines, so SetUp empties the vector before every test.
std::vector<std::string> g_seen;

// Notes, at each hook, whether its panel is shown.
class PanelWatcher : public engine::SceneScript {
 public:
  engine::SceneObject* panel = nullptr;
  void OnEnable() override { note("enable"); }
  void Start() override { note("start"); }
  void OnDisable() override { note("disable"); }

 private:
  void note(const std::string& hook) {
    g_seen.push_back(hook + (panel->activeSelf() ? " panel on" : " panel off"));
  }
};

void registerWatcher() {
  static std::once_flag once;
  // SetUp runs for each test, but the registry is shared by the whole process, so the type is
  // added once.
  std::call_once(once, [] {
    engine::Registry::get()
        .add<PanelWatcher>("FoundationPanelWatcher")
        .field("panel", &PanelWatcher::panel);
  });
}

class ScreenPairTest : public ::testing::Test {
 protected:
  engine::Engine eng;
  engine::SceneObject* panel = nullptr;
  engine::SceneObject* script = nullptr;

  void SetUp() override {
    registerWatcher();
    g_seen.clear();
    eng.registerScene("Menu", [this](engine::Scene& s, std::string&) {
      panel = &s.createObject("Panel");
      panel->setActive(false);
      script = &s.createObject("Script");
      // Switched off before the watcher is added, so no hook runs until panel is assigned; note
      // uses that pointer without a null check.
      script->setActive(false);
      script->addComponent<PanelWatcher>().panel = panel;
      return true;
    });
    ASSERT_TRUE(eng.loadScene("Menu"));
  }
};

TEST_F(ScreenPairTest, ScriptHooksSeeThePanelAlreadySwitched) {
  eng.dispatch([&] {
    foundation::ShowScreen(panel, script);
    g_seen.push_back("handler done");
  });
  eng.dispatch([&] { foundation::HideScreen(panel, script); });
  // OnEnable runs inside ShowScreen, before the handler ends, while Start waits until the handler
  // is done. On hiding, the panel is already off when OnDisable runs.
  EXPECT_THAT(g_seen, ElementsAre("enable panel on", "handler done", "start panel on",
                                  "disable panel off"));
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(script->activeSelf());
}

TEST_F(ScreenPairTest, MissingHalfIsLoggedAndTheOtherHalfStillSwitches) {
  foundation::ShowScreen(nullptr, script);
  EXPECT_TRUE(script->activeSelf());
  foundation::HideScreen(panel, nullptr);
  EXPECT_FALSE(panel->activeSelf());
  // One line for each call with a null half; the count also shows that loading the scene logged
  // nothing.
  EXPECT_EQ(eng.log().lines().size(), 2u);
}

}  // namespace
