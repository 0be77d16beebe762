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

// Coroutines of one scripted component are driven frame by frame, and the lines they push to a
// shared trace are compared with the exact order expected. The fixture registers two scenes and
// loads the first, whose callback hands the test its component. A routine started on that
// component runs up to its first wait inside the starting call, and runFrames carries it further.
// Trace, log and routine count together tell whether it resumed, ended or still waits. The trace
// is global, so it outlives scenes and components and has to be cleared for every test.
std::vector<std::string> g_trace;

class Runner : public engine::SceneScript {
 public:
  std::string startTrace;                 // traced by Start when set
  std::function<void(Runner&)> onUpdate;  // run by the next Update, once
  void Start() override {
    if (!startTrace.empty()) g_trace.push_back(startTrace);
  }
  void Update() override {
    // Moved to a local first, so the callback stays alive through its own call even if it assigns
    // onUpdate.
    if (auto f = std::move(onUpdate)) f(*this);
    // A moved-from std::function may still hold something, so this line is what makes the callback
    // run once. It also drops a callback that f itself installed.
    onUpdate = nullptr;
  }

  enum class Kind { Scaled, NextFrame, Real, Until };
  // Three steps, each traced, waiting a frame's worth of its kind of wait between them.
  engine::FrameRoutine Every(std::string name, Kind kind) {
    // The wait follows the third trace too, so the routine needs one more resume, which traces
    // nothing, before it ends.
    for (int i = 0; i < 3; ++i) {
      g_trace.push_back(name);
      switch (kind) {
        case Kind::Scaled:
          co_await engine::WaitSeconds{1.0 / 60};
          break;
        case Kind::NextFrame:
          co_await engine::NextFrame{};
          break;
        case Kind::Real:
          co_await engine::WaitRealSeconds{1.0 / 60};
          break;
        case Kind::Until:
          co_await engine::WaitUntil{[] { return true; }};
          break;
      }
    }
  }
  // The loop never ends by itself, so a routine count of zero afterwards means the scene dropped
  // it. The object goes off in the middle of a step that still has to reach its co_await.
  engine::FrameRoutine SwitchesItsObjectOff(int atStep) {
    for (int i = 0;; ++i) {
      g_trace.push_back("step " + std::to_string(i));
      if (i == atStep) object().setActive(false);
      co_await engine::NextFrame{};
    }
  }
  engine::FrameRoutine Throws(bool inFirstStep) {
    g_trace.push_back("before");
    // Even when this wait is skipped, its presence makes the function a coroutine, so the
    // exception goes to the coroutine's promise and not straight out of the call.
    if (!inFirstStep) co_await engine::NextFrame{};
    throw std::runtime_error("broken step");
  }
  engine::FrameRoutine Activates(engine::SceneObject& other) {
    co_await engine::NextFrame{};
    other.setActive(true);
    g_trace.push_back("activated");
  }
  engine::FrameRoutine LoadsNext(bool fromCondition) {
    co_await engine::NextFrame{};
    if (fromCondition) {
      co_await engine::WaitUntil{[this] {
        g_trace.push_back("condition asks");
        engine().loadScene("Next");
        // True would let the routine go on; that "never" stays out of the trace shows the scene
        // switch comes first.
        return true;
      }};
    } else {
      engine().loadScene("Next");
      g_trace.push_back("step asks");
      co_await engine::NextFrame{};
    }
    g_trace.push_back("never");
  }
  // go is read through a reference in later frames, so the caller's bool must outlive the wait.
  // The sum 1 + 2 + 3 + 4 == 10 is part of the condition, so captured values that got damaged
  // would keep the routine waiting.
  engine::FrameRoutine BigCapture(const bool& go) {
    // Well over 16 bytes of capture by value, and a reference.
    double a = 1, b = 2, c = 3, d = 4;
    co_await engine::WaitUntil{[&go, a, b, c, d] { return go && a + b + c + d == 10; }};
    g_trace.push_back("big capture resumed");
  }
  engine::FrameRoutine EmptyCondition() {
    // Calling an empty std::function throws std::bad_function_call, so the wait has to notice that
    // there is no condition.
    co_await engine::WaitUntil{std::function<bool()>()};
    g_trace.push_back("empty condition resumed");
  }
  engine::FrameRoutine ThrowingCondition(bool& thrown) {
    // The return type must be spelled out: with no return statement the lambda would be void and
    // would not fit std::function<bool()>.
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
  // Every test constructs a fixture, but the type is added once per process.
  static std::once_flag once;
  std::call_once(once, [] { engine::Registry::get().add<Runner>("RoutineWaitsRunner"); });
}

class RoutineWaits : public ::testing::Test {
 protected:
  RoutineWaits() {
    registerRunner();
    g_trace.clear();
    eng.registerScene("T", [this](engine::Scene& s, std::string&) {
      // Each load of "T" builds a new Runner and points the member at it, so a test that loads "T"
      // again must read runner after the load.
      runner = &s.createObject("R").addComponent<Runner>();
      engine::SceneObject& off = s.createObject("Off");
      off.addComponent<Runner>().startTrace = "Off:Start";
      // Switched off while the scene is being built, so its Start stays due until a test activates
      // the object.
      off.setActive(false);
      return true;
    });
    eng.registerScene("Next", [](engine::Scene& s, std::string&) {
      s.createObject("N").addComponent<Runner>().startTrace = "N:Start";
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
  // The co_await suspends even with nothing to wait for: the line comes with the next frame, not
  // inside StartRoutine.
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
  // One line per frame: a condition that threw is asked again in the next pass.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("broken condition"), std::string::npos);
  EXPECT_EQ(eng.scene()->routineCount(), 1u);
}

TEST_F(RoutineWaits, RoutinesStartedInsideAStepRunAtOnceAndThenOnTheirOwn) {
  runner->StartRoutine(runner->Spawner(20));  // enough to move the list more than once
  eng.runFrames(25);
  // Three lines for each of 20 children (its two and the spawner's), plus "spawner done", make 61.
  ASSERT_EQ(g_trace.size(), 20u * 3 + 1);
  EXPECT_EQ(g_trace[0], "child 0 first");
  EXPECT_EQ(g_trace[1], "spawner 0");
  EXPECT_EQ(std::count(g_trace.begin(), g_trace.end(), "child 19 second"), 1);
  // The spawner stands before its children in the list, so in the last busy frame "spawner done"
  // comes first and child 19 after it.
  EXPECT_EQ(g_trace.back(), "child 19 second");
  EXPECT_EQ(eng.scene()->routineCount(), 0u);
}

TEST_F(RoutineWaits, RoutinesDueInTheSameFrameResumeInTheOrderTheyWereStarted) {
  using K = Runner::Kind;
  runner->StartRoutine(runner->Every("scaled", K::Scaled));
  runner->StartRoutine(runner->Every("next", K::NextFrame));
  runner->StartRoutine(runner->Every("real", K::Real));
  runner->StartRoutine(runner->Every("until", K::Until));
  // Started in the frame's Update, before its routines resume: its second step is the next
  // frame's.
  runner->onUpdate = [](Runner& r) { r.StartRoutine(r.Every("late", K::NextFrame)); };
  const std::vector<std::string> all{"scaled", "next", "real", "until"};
  std::vector<std::string> expected = all;
  EXPECT_EQ(g_trace, expected);
  eng.runFrames(1);
  expected.push_back("late");
  expected.insert(expected.end(), all.begin(), all.end());
  EXPECT_EQ(g_trace, expected);
  eng.runFrames(1);
  expected.insert(expected.end(), all.begin(), all.end());
  expected.push_back("late");
  EXPECT_EQ(g_trace, expected);
  eng.runFrames(1);  // the first four end, without a trace
  // late runs one step behind: its third line falls in the frame where the other four finish, and
  // it needs a fourth frame to end.
  expected.push_back("late");
  EXPECT_EQ(g_trace, expected);
  EXPECT_EQ(eng.scene()->routineCount(), 1u);
  eng.runFrames(1);
  EXPECT_EQ(g_trace, expected);
  EXPECT_EQ(eng.scene()->routineCount(), 0u);
}

TEST_F(RoutineWaits, ARoutineWhoseStepSwitchesItsObjectOffIsNeverResumedAgain) {
  for (int atStep : {0, 2}) {  // inside the starting call; in a frame's pass
    SCOPED_TRACE(atStep);
    g_trace.clear();
    runner->StartRoutine(runner->SwitchesItsObjectOff(atStep));
    eng.runFrames(4);
    // An active object could have its routines resumed again, so two more frames show that the old
    // one is gone, not paused.
    runner->object().setActive(true);
    eng.runFrames(2);
    std::vector<std::string> expected;
    for (int i = 0; i <= atStep; ++i) expected.push_back("step " + std::to_string(i));
    EXPECT_EQ(g_trace, expected);
    EXPECT_EQ(eng.scene()->routineCount(), 0u);
  }
}

TEST_F(RoutineWaits, AThrowingRoutineIsLoggedAndEndedAndTheOthersGoOn) {
  for (bool inFirstStep : {true, false}) {
    SCOPED_TRACE(inFirstStep ? "first step" : "later step");
    g_trace.clear();
    eng.log().take();
    runner->StartRoutine(runner->Throws(inFirstStep));
    runner->StartRoutine(runner->Every("after", Runner::Kind::NextFrame));
    eng.runFrames(1);
    // Both rounds give the same trace. The first "after" comes from its starting call, the second
    // from the frame, whether the throw came before the one or between the two.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"before", "after", "after"}));
    EXPECT_EQ(eng.log().take(), std::vector<std::string>{"error in a routine of R: broken step"});
    EXPECT_EQ(eng.scene()->routineCount(), 1u);
    eng.runFrames(3);
    EXPECT_EQ(eng.scene()->routineCount(), 0u);
  }
}

TEST_F(RoutineWaits, AStartAStepAsksForRunsBeforeTheNextRoutineResumes) {
  runner->StartRoutine(runner->Activates(*eng.scene()->find("Off")));
  runner->StartRoutine(runner->Every("next", Runner::Kind::NextFrame));
  // Drops the "next" traced by the starting call, leaving only the frame's own lines to compare.
  g_trace.clear();
  eng.runFrames(1);
  // "activated" comes before "Off:Start", so setActive does not run Start itself; it runs once the
  // step is over.
  EXPECT_EQ(g_trace, (std::vector<std::string>{"activated", "Off:Start", "next"}));
}

TEST_F(RoutineWaits, ASceneSwitchAskedForInAFramesPassResumesNothingMoreOfTheOldScene) {
  for (bool fromCondition : {false, true}) {
    SCOPED_TRACE(fromCondition ? "from a condition" : "from a step");
    eng.loadScene("T");
    runner->StartRoutine(runner->LoadsNext(fromCondition));
    runner->StartRoutine(runner->Every("next", Runner::Kind::NextFrame));
    g_trace.clear();
    // From a step, frame 1 asks for the switch before the second routine's turn, so "next" is
    // missing. From a condition, frame 1 only begins the wait and "next" still resumes; frame 2
    // asks and cuts the pass short.
    eng.runFrames(3);
    // A condition is first asked the frame after its wait began.
    const std::vector<std::string> expected =
        fromCondition ? std::vector<std::string>{"next", "condition asks", "N:Start"}
                      : std::vector<std::string>{"step asks", "N:Start"};
    EXPECT_EQ(g_trace, expected);
    EXPECT_EQ(eng.scene()->name(), "Next");
  }
}

}  // namespace
