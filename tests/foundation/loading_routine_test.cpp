// The loading routine: what the loading bar receives while another scene loads, and what the
// routine does with names that are no scene or with a bar the scene file left empty.
#include "foundation/loading_routine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/scene_script.h"

namespace {

using foundation::LoadingVariant;
using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::HasSubstr;
using ::testing::Pointwise;

// A screen that leaves for `target` through its own `loadingbar`, as the game's screens do.
class LoadingOwner : public engine::SceneScript {
 public:
  engine::Slider* loadingbar = nullptr;
  void Leave(const std::string& target, LoadingVariant variant) {
    StartRoutine(foundation::LoadingRoutine(engine(), target, &loadingbar, variant));
  }
};

void registerOwner() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::Registry::get()
        .add<LoadingOwner>("FoundationLoadingOwner")
        .field("loadingbar", &LoadingOwner::loadingbar);
  });
}

engine::Slider& addBar(engine::Scene& s, const std::string& name) {
  auto& bar = s.createObject(name).addComponent<engine::Slider>();
  bar.maxValue = 100;
  return bar;
}

class LoadingRoutineTest : public ::testing::Test {
 protected:
  engine::Engine eng;
  LoadingOwner* owner = nullptr;
  engine::Slider* bar = nullptr;
  engine::Slider* spareBar = nullptr;
  std::vector<std::string> built;

  void SetUp() override {
    registerOwner();
    eng.asyncLoadFrames = 4;
    eng.registerScene("Menu", [this](engine::Scene& s, std::string&) {
      bar = &addBar(s, "Bar");
      spareBar = &addBar(s, "Spare");
      owner = &s.createObject("Owner").addComponent<LoadingOwner>();
      owner->loadingbar = bar;
      return true;
    });
    for (const char* name : {"Next", "GamePlay 1", "Game Play", "MainMenu", "Main Menu"}) {
      eng.registerScene(name, [this, name](engine::Scene&, std::string&) {
        built.push_back(name);
        return true;
      });
    }
    ASSERT_TRUE(eng.loadScene("Menu"));
    built.clear();
  }

  bool stillInMenu() const { return eng.scene()->name() == "Menu"; }

  // Runs frames until the scene changes, noting the bar's value before every frame (the bar
  // is gone with the menu once the switch has happened). Gives up after `limit` frames.
  std::vector<float> valuesUntilSwitch(int limit = 20) {
    std::vector<float> seen;
    for (int i = 0; i < limit && stillInMenu(); ++i) {
      seen.push_back(bar->value);
      eng.step();
    }
    return seen;
  }
};

struct LoadCase {
  const char* name;
  float timeScale;
  LoadingVariant variant;
};
void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << c.name;
}

class LoadingRoutineCases : public LoadingRoutineTest,
                            public ::testing::WithParamInterface<LoadCase> {};

// Four frames of loading up to the 0.9 hold, then the switch at the start of the fifth frame.
// The first value is written inside the start call; 100 never arrives, as the routine dies with
// the menu before it sees the load done. A frozen game still polls every frame.
TEST_P(LoadingRoutineCases, BarFollowsEveryFrameAndLastGetsTheFrameBeforeTheSwitch) {
  eng.time().timeScale = GetParam().timeScale;
  bar->value = 33;
  owner->Leave("Next", GetParam().variant);
  EXPECT_EQ(bar->value, 0.f);
  EXPECT_THAT(valuesUntilSwitch(),
              Pointwise(FloatNear(1e-3), std::vector<float>{0.f, 22.5f, 45.f, 67.5f, 90.f}));
  EXPECT_EQ(eng.scene()->name(), "Next");
  EXPECT_THAT(built, ElementsAre("Next"));
  EXPECT_THAT(eng.log().lines(), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Loads, LoadingRoutineCases,
    ::testing::Values(LoadCase{"Plain", 1.f, LoadingVariant::Plain},
                      LoadCase{"ClosingWait", 1.f, LoadingVariant::ClosingWait},
                      LoadCase{"PlainFrozen", 0.f, LoadingVariant::Plain},
                      LoadCase{"ClosingWaitFrozen", 0.f, LoadingVariant::ClosingWait}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadingRoutineTest, BarIsReadThroughTheOwnersFieldAtEveryWrite) {
  owner->Leave("Next", LoadingVariant::Plain);
  eng.runFrames(2);
  EXPECT_NEAR(bar->value, 45.f, 1e-3);
  owner->loadingbar = spareBar;
  eng.step();
  EXPECT_NEAR(bar->value, 45.f, 1e-3);
  EXPECT_NEAR(spareBar->value, 67.5f, 1e-3);
  eng.step();
  EXPECT_NEAR(spareBar->value, 90.f, 1e-3);
}

TEST_F(LoadingRoutineTest, SimilarNamesLoadOnlyTheSceneNamed) {
  for (const char* target : {"GamePlay 1", "Game Play", "MainMenu", "Main Menu"}) {
    SCOPED_TRACE(target);
    ASSERT_TRUE(eng.loadScene("Menu"));
    built.clear();
    owner->Leave(target, LoadingVariant::Plain);
    valuesUntilSwitch();
    EXPECT_EQ(eng.scene()->name(), target);
    EXPECT_THAT(built, ElementsAre(target));
  }
}

TEST_F(LoadingRoutineTest, UnknownSceneIsLoggedAndTheRoutineEndsLeavingTheBar) {
  bar->value = 33;
  owner->Leave("Game play", LoadingVariant::ClosingWait);
  EXPECT_THAT(eng.log().lines(), ElementsAre(HasSubstr("'Game play'")));
  EXPECT_EQ(eng.scene()->routineCount(), 0u);
  eng.runFrames(10);
  EXPECT_TRUE(stillInMenu());
  EXPECT_EQ(bar->value, 33.f);
  EXPECT_EQ(eng.log().lines().size(), 1u);
  EXPECT_THAT(built, ::testing::IsEmpty());
}

// A scene whose content cannot be built is refused by the engine, which keeps the menu; the
// routine stops instead of showing 90 for ever.
TEST_F(LoadingRoutineTest, ASceneThatCannotBeBuiltEndsTheRoutineAndKeepsTheMenu) {
  eng.registerScene("Broken", [](engine::Scene&, std::string& error) {
    error = "bad content";
    return false;
  });
  owner->Leave("Broken", LoadingVariant::Plain);
  eng.runFrames(10);
  EXPECT_TRUE(stillInMenu());
  EXPECT_EQ(eng.scene()->routineCount(), 0u);
  EXPECT_THAT(eng.log().lines(), ElementsAre(HasSubstr("bad content")));
}

// A bar the scene file left empty costs the player the progress display, not the load.
TEST_F(LoadingRoutineTest, MissingBarIsLoggedOnceAndTheLoadStillHappens) {
  owner->loadingbar = nullptr;
  owner->Leave("Next", LoadingVariant::Plain);
  eng.runFrames(3);
  owner->loadingbar = bar;  // filled in later: used from then on
  eng.step();
  EXPECT_NEAR(bar->value, 90.f, 1e-3);
  eng.step();
  EXPECT_EQ(eng.scene()->name(), "Next");
  EXPECT_THAT(eng.log().lines(), ElementsAre(HasSubstr("'Next'")));
}

// Once the load is done the routine writes nothing more; only the closing-wait variant has a
// step left, one second of scaled time. In a running game the routine is gone with its scene
// before this point, so the coroutine is driven by hand here.
TEST(LoadingRoutineEnd, AfterTheLoadIsDoneOnlyTheClosingWaitRemains) {
  for (LoadingVariant variant : {LoadingVariant::Plain, LoadingVariant::ClosingWait}) {
    SCOPED_TRACE(variant == LoadingVariant::Plain ? "plain" : "closing wait");
    engine::Engine eng;
    eng.asyncLoadFrames = 2;
    eng.registerScene("Next", [](engine::Scene&, std::string&) { return true; });
    engine::Slider slider;
    slider.maxValue = 100;
    engine::Slider* field = &slider;
    engine::FrameRoutine::Handle h =
        foundation::LoadingRoutine(eng, "Next", &field, variant).release();
    h.resume();
    ASSERT_FALSE(h.done());
    EXPECT_EQ(h.promise().wait.kind, engine::WaitKind::NextFrame);
    eng.runFrames(3);
    ASSERT_NE(eng.scene(), nullptr);
    ASSERT_EQ(eng.scene()->name(), "Next");
    h.resume();
    if (variant == LoadingVariant::ClosingWait) {
      ASSERT_FALSE(h.done());
      EXPECT_EQ(h.promise().wait.kind, engine::WaitKind::Scaled);
      EXPECT_EQ(h.promise().wait.seconds, 1.0);
      h.resume();
    }
    EXPECT_TRUE(h.done());
    EXPECT_EQ(slider.value, 0.f);
    h.destroy();
  }
}

}  // namespace
