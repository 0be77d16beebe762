// Frame routines resumed straight from the scene's list: waits of every size of condition,
// conditions that fail, and routines started from inside another routine's step.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/scene.h"
#include "engine/scene_script.h"

namespace {

std::vector<std::string> g_trace;

class Runner : public engine::SceneScript {
 public:
  engine::FrameRoutine BigCapture(const bool& go) {
    // Well over 16 bytes of capture by value, and a reference.
    double a = 1, b = 2, c = 3, d = 4;
    co_await engine::WaitUntil{[&go, a, b, c, d] { return go && a + b + c + d == 10; }};
    g_trace.push_back("big capture resumed");
  }
  engine::FrameRoutine EmptyCondition() {
    co_await engine::WaitUntil{std::function<bool()>()};
    g_trace.push_back("empty condition resumed");
  }
  engine::FrameRoutine ThrowingCondition(bool& thrown) {
    co_await engine::WaitUntil{[&thrown]() -> bool {
      thrown = true;
      throw std::runtime_error("broken condition");
    }};
    g_trace.push_back("never");
  }
  engine::FrameRoutine Spawner(int children) {
    for (int i = 0; i < children; ++i) {
      StartRoutine(Child(i));  // grows the list under this very step
      g_trace.push_back("spawner " + std::to_string(i));
      co_await engine::NextFrame{};
    }
    g_trace.push_back("spawner done");
  }
  engine::FrameRoutine Child(int i) {
    g_trace.push_back("child " + std::to_string(i) + " first");
    co_await engine::NextFrame{};
    g_trace.push_back("child " + std::to_string(i) + " second");
  }
};

void registerRunner() {
  static std::once_flag once;
  std::call_once(once, [] { engine::Registry::get().add<Runner>("RoutineWaitsRunner"); });
}

class RoutineWaits : public ::testing::Test {
 protected:
  RoutineWaits() {
    registerRunner();
    g_trace.clear();
    eng.registerScene("T", [this](engine::Scene& s, std::string&) {
      runner = &s.createObject("R").addComponent<Runner>();
      return true;
    });
    eng.loadScene("T");
  }
  engine::Engine eng;
  Runner* runner = nullptr;
};

TEST_F(RoutineWaits, ConditionWithALargeCaptureResumesTheFrameAfterItHolds) {
  bool go = false;
  runner->StartRoutine(runner->BigCapture(go));
  eng.runFrames(5);
  EXPECT_TRUE(g_trace.empty());
  go = true;
  eng.runFrames(1);
  EXPECT_EQ(g_trace, std::vector<std::string>{"big capture resumed"});
}

TEST_F(RoutineWaits, EmptyConditionIsNothingToWaitFor) {
  runner->StartRoutine(runner->EmptyCondition());
  EXPECT_TRUE(g_trace.empty());
  eng.runFrames(1);
  EXPECT_EQ(g_trace, std::vector<std::string>{"empty condition resumed"});
}

TEST_F(RoutineWaits, ThrowingConditionIsLoggedAndKeepsTheRoutineWaiting) {
  bool thrown = false;
  runner->StartRoutine(runner->ThrowingCondition(thrown));
  eng.log().take();
  eng.runFrames(3);
  EXPECT_TRUE(thrown);
  EXPECT_TRUE(g_trace.empty());
  auto lines = eng.log().take();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("broken condition"), std::string::npos);
  EXPECT_EQ(eng.scene()->routineCount(), 1u);
}

TEST_F(RoutineWaits, RoutinesStartedInsideAStepRunAtOnceAndThenOnTheirOwn) {
  runner->StartRoutine(runner->Spawner(20));  // enough to move the list more than once
  eng.runFrames(25);
  ASSERT_EQ(g_trace.size(), 20u * 3 + 1);
  EXPECT_EQ(g_trace[0], "child 0 first");
  EXPECT_EQ(g_trace[1], "spawner 0");
  EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "child 19 second"), 1);
  EXPECT_EQ(g_trace.back(), "child 19 second");
  EXPECT_EQ(eng.scene()->routineCount(), 0u);
}

}  // namespace
