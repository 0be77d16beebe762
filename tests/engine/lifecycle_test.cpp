// The order in which the engine runs scripts' hooks, routines and delayed calls.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/builtin_types.h"
#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/scene_script.h"

namespace {

using engine::Engine;
using engine::Scene;
using engine::SceneObject;

// Probe's hooks, handlers and routines append "label:event" entries to this one list, so an exact
// comparison shows how calls from different objects and scenes interleave. Being global, it
// outlives a test: SetUp clears it, and tests clear it again after a load to drop the entries the
// load itself produced.
std::vector<std::string> g_trace;

class Probe : public engine::SceneScript {
 public:
  std::string label;
  // Dereferenced unchecked by ActivateTarget, so it must be set before that handler runs.
  SceneObject* target = nullptr;

  void Awake() override { g_trace.push_back(label + ":Awake"); }
  void OnEnable() override { g_trace.push_back(label + ":OnEnable"); }
  void Start() override { g_trace.push_back(label + ":Start"); }
  void OnDisable() override { g_trace.push_back(label + ":OnDisable"); }
  void Update() override {
    if (traceUpdates) g_trace.push_back(label + ":Update");
    if (throwInUpdate) throw std::runtime_error("broken update");
  }

  // The entry is added after setActive returns. Hooks run inside setActive therefore come before
  // "handler done" in the trace, and anything put off until the handler ends comes after it.
  void ActivateTarget() {
    target->setActive(true);
    g_trace.push_back(label + ":handler done");
  }
  void Say(const std::string& text) { g_trace.push_back(label + ":" + text); }
  // The entry after the call shows that loadScene returns to a running handler, which finishes in
  // the old scene.
  void LoadOther(const std::string& scene) {
    engine().loadScene(scene);
    g_trace.push_back(label + ":after load call");
  }

  // A wait follows every step, the last one included, so steps = 2 gives step0, wait, step1, wait,
  // done. Both parameters are taken by value because the coroutine frame keeps its own copies
  // across suspensions; a reference to a caller's temporary would dangle after the first wait.
  engine::FrameRoutine Ticker(engine::WaitRequest w, int steps) {
    for (int i = 0; i < steps; ++i) {
      g_trace.push_back(label + ":step" + std::to_string(i));
      co_await engine::detail::WaitAwaiter{w};
    }
    g_trace.push_back(label + ":done");
  }

  bool traceUpdates = false;
  bool throwInUpdate = false;
};

void registerProbe() {
  // SetUp runs for each test, while the registry is shared by the whole process, so the types must
  // be added just once.
  static std::once_flag once;
  std::call_once(once, [] {
    engine::registerBuiltinTypes();
    engine::Registry::get()
        .add<Probe>("LifecycleProbe")
        .field("label", &Probe::label)
        .field("target", &Probe::target)
        .handler("ActivateTarget", &Probe::ActivateTarget)
        .handler("Say", &Probe::Say)
        .handler("LoadOther", &Probe::LoadOther);
  });
}

Probe& addProbe(Scene& s, const std::string& name, bool active = true,
                SceneObject* parent = nullptr) {
  SceneObject& o = s.createObject(name, parent);
  // The active flag is settled before the probe is attached. The label can come later in a scene
  // builder, because Awake runs only after the builder has returned.
  o.setActive(active);
  Probe& p = o.addComponent<Probe>();
  p.label = name;
  return p;
}

// Null when the path names no object or the object has no Probe. Inactive objects are found too.
Probe* probe(Engine& e, const std::string& path) {
  SceneObject* o = e.scene()->find(path);
  return o ? o->getComponent<Probe>() : nullptr;
}

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerProbe();
    g_trace.clear();
  }
  // Registers a scene built by `fill` and loads it.
  void load(const std::string& name, std::function<void(Scene&)> fill) {
    // The engine keeps this builder after load() has returned, so fill is captured by value.
    eng.registerScene(name, [fill](Scene& s, std::string&) {
      fill(s);
      return true;
    });
    ASSERT_TRUE(eng.loadScene(name));
  }
  Engine eng;
};

// Two active probes are needed to tell phases from per-object order: the trace goes A, B within
// Awake, then within OnEnable, then within Start, rather than finishing A before B begins.
TEST_F(LifecycleTest, CreationHooksOfALoadedSceneAllRunBeforeAnyStart) {
  load("S", [](Scene& s) {
    addProbe(s, "A");
    addProbe(s, "B");
    addProbe(s, "Off", false);
  });
  // The inactive object is created (Awake) but neither enabled nor started.
  EXPECT_EQ(g_trace, (std::vector<std::string>{"A:Awake", "B:Awake", "Off:Awake", "A:OnEnable",
                                               "B:OnEnable", "A:Start", "B:Start"}));
}

TEST_F(LifecycleTest, StartOfAScriptActivatedInAHandlerWaitsUntilTheHandlerReturns) {
  load("S", [](Scene& s) {
    Probe& a = addProbe(s, "A");
    Probe& b = addProbe(s, "B", false);
    a.target = &b.object();
  });
  g_trace.clear();
  // dispatch makes the lambda count as a handler: B's OnEnable runs inside setActive, but its
  // Start waits until the lambda has returned.
  eng.dispatch([&] { engine::Registry::get().invoke(*probe(eng, "A"), "ActivateTarget"); });
  EXPECT_EQ(g_trace,
            (std::vector<std::string>{"B:OnEnable", "A:handler done", "B:Start"}));

  // Switching it off and on again enables it again but never starts it twice.
  g_trace.clear();
  eng.scene()->find("B")->setActive(false);
  eng.scene()->find("B")->setActive(true);
  // Gives a wrongly queued second Start a frame in which it would show up in the trace.
  eng.runFrames(1);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"B:OnDisable", "B:OnEnable"}));
}

TEST_F(LifecycleTest, StartIsDeferredToTheFirstActivationInTheScene) {
  load("S", [](Scene& s) {
    SceneObject& parent = s.createObject("Panel");
    parent.setActive(false);
    // Child's own flag is on, but its parent is off. Activity through the whole parent chain
    // decides, so it gets Awake and nothing more until Panel is switched on.
    addProbe(s, "Child", true, &parent);
  });
  EXPECT_EQ(g_trace, (std::vector<std::string>{"Child:Awake"}));
  g_trace.clear();
  // Activated and switched off again inside one call: it never got its turn to start.
  eng.dispatch([&] {
    eng.scene()->find("Panel")->setActive(true);
    eng.scene()->find("Panel")->setActive(false);
  });
  // The pending Start is dropped when the object goes inactive before the handler ends, and stays
  // due for the next activation.
  EXPECT_EQ(g_trace, (std::vector<std::string>{"Child:OnEnable", "Child:OnDisable"}));
  g_trace.clear();
  eng.scene()->find("Panel")->setActive(true);
  eng.runFrames(1);  // outside any handler, the next frame is the first chance
  EXPECT_EQ(g_trace, (std::vector<std::string>{"Child:OnEnable", "Child:Start"}));
}

TEST_F(LifecycleTest, UpdateRunsOnlyForActiveStartedScriptsAndAnErrorIsLoggedNotThrown) {
  load("S", [](Scene& s) {
    addProbe(s, "A").traceUpdates = true;
    addProbe(s, "B").throwInUpdate = true;
    addProbe(s, "C").traceUpdates = true;
  });
  g_trace.clear();
  eng.runFrames(2);
  // C updates after B has thrown in the same frame, so one script's error does not cut the frame
  // short for the others.
  EXPECT_EQ(g_trace, (std::vector<std::string>{"A:Update", "C:Update", "A:Update", "C:Update"}));
  auto lines = eng.log().take();
  // One line per frame: B throws in both frames, so an error does not stop later updates of that
  // script.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("broken update"), std::string::npos);
}

struct WaitCase {
  const char* name;
  engine::WaitRequest wait;
  // Whether the routine gets through both of its waits in ten frames while timeScale is 0.
  bool movesAtTimeScaleZero;
};

TEST_F(LifecycleTest, WaitsThatGoOnOrStandStillAtTimeScaleZero) {
  const WaitCase cases[] = {
      {"next frame", {engine::WaitKind::NextFrame, 0, {}}, true},
      {"real seconds", {engine::WaitKind::Real, 0.05, {}}, true},
      {"scaled seconds", {engine::WaitKind::Scaled, 0.05, {}}, false},
      {"condition", {engine::WaitKind::Until, 0, [] { return true; }}, true},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    g_trace.clear();
    load(c.name, [](Scene& s) { addProbe(s, "R"); });
    eng.time().timeScale = 0;
    g_trace.clear();
    probe(eng, "R")->StartRoutine(probe(eng, "R")->Ticker(c.wait, 2));
    // The first step runs inside the starting call.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"R:step0"}));
    // At 1/60 s per frame, ten frames are about 0.167 s, enough for two waits of 0.05 s one after
    // the other.
    eng.runFrames(10);
    if (c.movesAtTimeScaleZero) {
      EXPECT_EQ(g_trace, (std::vector<std::string>{"R:step0", "R:step1", "R:done"}));
    } else {
      EXPECT_EQ(g_trace, (std::vector<std::string>{"R:step0"}));
      eng.time().timeScale = 1;
      eng.runFrames(10);
      EXPECT_EQ(g_trace, (std::vector<std::string>{"R:step0", "R:step1", "R:done"}));
    }
    // The cases share one engine, so the scale is put back before the next load.
    eng.time().timeScale = 1;
  }
}

TEST_F(LifecycleTest, ScaledWaitsFollowTheTimeScaleAndRealWaitsDoNot) {
  load("S", [](Scene& s) {
    addProbe(s, "Scaled");
    addProbe(s, "Real");
  });
  // At scale 0.2 a scaled wait of 0.5 s takes 0.5 / 0.2 = 2.5 s of real time, which is 150 frames
  // of 1/60 s.
  eng.time().timeScale = 0.2f;
  g_trace.clear();
  probe(eng, "Scaled")->StartRoutine(probe(eng, "Scaled")->Ticker({engine::WaitKind::Scaled, 0.5, {}}, 1));
  probe(eng, "Real")->StartRoutine(probe(eng, "Real")->Ticker({engine::WaitKind::Real, 0.5, {}}, 1));
  eng.runFrames(30);  // 0.5 s of real time, 0.1 s of game time
  EXPECT_EQ(g_trace, (std::vector<std::string>{"Scaled:step0", "Real:step0", "Real:done"}));
  eng.runFrames(120);  // 2.5 s real, 0.5 s game time in all
  EXPECT_EQ(g_trace.back(), "Scaled:done");
}

TEST_F(LifecycleTest, DelayedCallsRunByNameAfterScaledSecondsAndStandStillAtTimeScaleZero) {
  load("S", [](Scene& s) { addProbe(s, "D"); });
  g_trace.clear();
  Probe& d = *probe(eng, "D");
  d.Invoke("ActivateTarget", 0.5);  // no target: the error is logged, nothing crashes
  d.Invoke("NoSuchHandler", 0.1);
  // No frame has run yet, so the unknown name is reported by Invoke itself and not when the delay
  // ends.
  EXPECT_NE(eng.log().take().back().find("NoSuchHandler"), std::string::npos);

  // The target is the probe's own, already active object, so setActive(true) runs no hook and the
  // trace holds just the handler's entry.
  d.target = &d.object();
  eng.time().timeScale = 0;
  eng.runFrames(60);
  EXPECT_TRUE(g_trace.empty());
  eng.time().timeScale = 1;
  // 29 frames come to about 0.483 s, just short of the 0.5 s delay; the thirtieth reaches it. The
  // 60 frames at scale 0 added nothing.
  eng.runFrames(29);
  EXPECT_TRUE(g_trace.empty());
  eng.runFrames(1);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"D:handler done"}));
}

TEST_F(LifecycleTest, ARoutineOfASwitchedOffObjectIsNeverResumedAgain) {
  load("S", [](Scene& s) { addProbe(s, "R"); });
  Probe& r = *probe(eng, "R");
  g_trace.clear();
  r.StartRoutine(r.Ticker({engine::WaitKind::NextFrame, 0, {}}, 5));
  eng.runFrames(1);
  r.object().setActive(false);
  r.object().setActive(true);
  // Switching off ends the routine instead of pausing it: step2 does not appear after the object
  // is on again, and the scene no longer counts the routine.
  eng.runFrames(10);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"R:step0", "R:step1", "R:OnDisable", "R:OnEnable"}));
  EXPECT_EQ(eng.scene()->routineCount(), 0u);

  // Starting one on an inactive object runs nothing.
  r.object().setActive(false);
  g_trace.clear();
  // The missing step0 also shows that calling Ticker only creates the coroutine; its body is first
  // entered by StartRoutine.
  r.StartRoutine(r.Ticker({engine::WaitKind::NextFrame, 0, {}}, 5));
  EXPECT_TRUE(g_trace.empty());
}

TEST_F(LifecycleTest, ARoutineMaySwitchOffItsOwnObjectInItsLastStep) {
  load("S", [](Scene& s) { addProbe(s, "R"); });
  Probe& r = *probe(eng, "R");
  // The probe is a parameter, not a capture, because a coroutine frame holds parameters but not
  // the captures of its lambda. Switching the object off ends the routine while it is executing,
  // so its frame has to survive until this step finishes.
  auto routine = [](Probe& p) -> engine::FrameRoutine {
    co_await engine::NextFrame{};
    p.object().setActive(false);
    g_trace.push_back("after switch off");
  };
  g_trace.clear();
  r.StartRoutine(routine(r));
  eng.runFrames(3);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"R:OnDisable", "after switch off"}));
}

TEST_F(LifecycleTest, LoadAtOnceFromAHandlerReplacesTheSceneWhenTheHandlerReturns) {
  eng.registerScene("Next", [](Scene& s, std::string&) {
    addProbe(s, "N");
    return true;
  });
  load("S", [](Scene& s) { addProbe(s, "A"); });
  Probe& a = *probe(eng, "A");
  // Leaves a long routine waiting, so that the frames run later would reveal it if it outlived its
  // scene.
  a.StartRoutine(a.Ticker({engine::WaitKind::NextFrame, 0, {}}, 100));
  g_trace.clear();
  const std::string next = "Next";
  eng.dispatch([&] { engine::Registry::get().invoke(a, "LoadOther", &next); });
  // There is no A:OnDisable entry: replacing a scene does not run that hook on the old scene's
  // scripts. The probe a belongs to the replaced scene and must not be used from here on.
  EXPECT_EQ(g_trace, (std::vector<std::string>{"A:after load call", "N:Awake", "N:OnEnable",
                                               "N:Start"}));
  EXPECT_EQ(eng.scene()->name(), "Next");
  g_trace.clear();
  eng.runFrames(3);  // nothing of the old scene runs again
  EXPECT_TRUE(g_trace.empty());
}

TEST_F(LifecycleTest, SceneNamesAreComparedExactly) {
  eng.registerScene("GamePlay 1", [](Scene&, std::string&) { return true; });
  eng.registerScene("Game Play", [](Scene&, std::string&) { return true; });
  EXPECT_TRUE(eng.loadScene("Game Play"));
  EXPECT_EQ(eng.scene()->name(), "Game Play");
  // "GamePlay" is a prefix of one registered name and differs from the other by a space, yet
  // matches neither. A refused load leaves the current scene in place.
  EXPECT_FALSE(eng.loadScene("GamePlay"));
  EXPECT_FALSE(eng.loadScene("game play"));
  EXPECT_EQ(eng.scene()->name(), "Game Play");
}

TEST_F(LifecycleTest, AFailedBuildKeepsTheCurrentScene) {
  load("S", [](Scene& s) { addProbe(s, "A"); });
  // The builder fills a scene that is not yet the current one. Returning false discards it before
  // any Awake, and the text in err reaches the log.
  eng.registerScene("Broken", [](Scene& s, std::string& err) {
    addProbe(s, "Half");
    err = "bad content";
    return false;
  });
  g_trace.clear();
  eng.loadScene("Broken");
  EXPECT_EQ(eng.scene()->name(), "S");
  EXPECT_TRUE(g_trace.empty());  // the half-built scene never came to life
  EXPECT_NE(eng.log().take().back().find("bad content"), std::string::npos);
}

TEST_F(LifecycleTest, AsyncLoadProgressesOverFramesAndActivatesWhenAllowed) {
  eng.asyncLoadFrames = 4;
  eng.registerScene("Target", [](Scene& s, std::string&) {
    addProbe(s, "T");
    return true;
  });
  load("S", [](Scene& s) { addProbe(s, "A"); });
  // This local hides the fixture's load() for the rest of the test, so the starting scene has to
  // be loaded first.
  auto load = eng.loadSceneAsync("Target");
  std::vector<float> seen;
  for (int i = 0; i < 6; ++i) {
    eng.runFrames(1);
    seen.push_back(load->progress());
  }
  // Held just short of the end while activation is not allowed.
  EXPECT_FLOAT_EQ(seen[0], 0.225f);
  EXPECT_FLOAT_EQ(seen[3], 0.9f);
  EXPECT_FLOAT_EQ(seen[5], 0.9f);
  EXPECT_FALSE(load->isDone());
  EXPECT_EQ(eng.scene()->name(), "S");
  load->allowSceneActivation = true;
  eng.runFrames(1);
  EXPECT_TRUE(load->isDone());
  EXPECT_FLOAT_EQ(load->progress(), 1.f);
  EXPECT_EQ(eng.scene()->name(), "Target");
}

TEST_F(LifecycleTest, InstantiateCopiesATemplateWithItsInnerReferences) {
  load("S", [](Scene& s) {
    SceneObject& t = s.createTemplate("Enemy");
    Probe& p = t.addComponent<Probe>();
    p.label = "copy";
    SceneObject& head = s.createObject("Head", &t);
    p.target = &head;
  });
  EXPECT_TRUE(g_trace.empty());  // templates are not part of the scene
  Scene& s = *eng.scene();
  g_trace.clear();
  eng.dispatch([&] {
    SceneObject& c = s.instantiate(*s.findTemplate("Enemy"), {1, 2, 3}, glm::quat(1, 0, 0, 0));
    // The reference is redirected to the copy's own Head; a plain copy of the pointer would still
    // lead into the template.
    EXPECT_EQ(c.getComponent<Probe>()->target, c.child(0));
    EXPECT_EQ(c.transform.position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(c.parent(), nullptr);
  });
  EXPECT_EQ(g_trace, (std::vector<std::string>{"copy:Awake", "copy:OnEnable", "copy:Start"}));
  // Only the copy is counted, not the probe on the template.
  EXPECT_EQ(s.findAll<Probe>().size(), 1u);
}

}  // namespace
