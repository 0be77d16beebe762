// Hooks, handlers and routines that switch objects, load scenes or change the tree from inside
// other hooks, and calls into scripts that come from outside the engine (a test, the driver, the
// platform) rather than from the frame loop.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/builtin_types.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/reflection.h"
#include "engine/scene_script.h"
#include "engine/ui.h"

namespace {

using engine::Engine;
using engine::Scene;
using engine::SceneObject;

// Every probe writes here, whichever scene or engine it belongs to. It is global so that the lines
// outlive the scene that wrote them; tests must clear it before the part they check.
std::vector<std::string> g_trace;

// A probe script that records each hook and then runs the callback a test may have planted for it.
// The line is written before the callback, so a callback that throws still leaves its hook in the
// trace.
class Reentry : public engine::SceneScript {
 public:
  std::string label;
  std::function<void(Reentry&)> onAwake, onEnable, onDisable;

  void Awake() override {
    g_trace.push_back(label + ":Awake");
    if (onAwake) onAwake(*this);
  }
  void OnEnable() override {
    g_trace.push_back(label + ":OnEnable");
    if (onEnable) onEnable(*this);
  }
  void Start() override { g_trace.push_back(label + ":Start"); }
  void Update() override {
    if (traceUpdates) g_trace.push_back(label + ":Update");
  }
  void OnDisable() override {
    g_trace.push_back(label + ":OnDisable");
    if (onDisable) onDisable(*this);
  }

  void Say(const std::string& text) { g_trace.push_back(label + ":" + text); }
  // Reads its own field after asking for the switch, as handlers do.
  void LoadOther(const std::string& scene) {
    engine().loadScene(scene);
    // Reading label here touches the script after the load request, so the leaving scene must
    // still be alive at this point, and the line proves that control came back to the caller.
    g_trace.push_back(label + ":after load call");
  }

  // Off by default, so that tests comparing whole traces don't depend on how many frames they run.
  bool traceUpdates = false;
};

// Every test's SetUp calls this, but the registry is shared by the whole process, so the types are
// added just once.
void registerReentry() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::registerBuiltinTypes();
    engine::registerPhysicsTypes();
    engine::Registry::get()
        .add<Reentry>("ReentryProbe")
        .handler("Say", &Reentry::Say)
        .handler("LoadOther", &Reentry::LoadOther);
  });
}

// The label is set only after addComponent has returned. Inside a scene builder that is early
// enough, because the hooks run once the builder is done; the expected "N:Awake" depends on it.
Reentry& addProbe(Scene& s, const std::string& name, SceneObject* parent = nullptr) {
  Reentry& p = s.createObject(name, parent).addComponent<Reentry>();
  p.label = name;
  return p;
}

// The script is looked up by its registered name, "ReentryProbe", not by the class name, and the
// handler must be one of those given in registerReentry. The binding holds a plain pointer to the
// target.
engine::EventBinding bind(SceneObject& target, const std::string& handler, std::string arg) {
  engine::EventBinding b;
  b.target = &target;
  b.script = "ReentryProbe";
  b.handler = handler;
  b.arg = std::move(arg);
  return b;
}

class Reentrancy : public ::testing::Test {
 public:
  // Looks in the scene that is current now and checks nothing: the path must exist and its object
  // must carry a Reentry. A reference taken before a scene switch must not be used after it.
  Reentry& probe(const std::string& path) {
    return *eng.scene()->find(path)->getComponent<Reentry>();
  }

 protected:
  void SetUp() override {
    registerReentry();
    g_trace.clear();
    eng.registerScene("Next", [](Scene& s, std::string&) {
      addProbe(s, "N");
      return true;
    });
  }
  // Builds and enters a scene, then drops the trace of its coming to life, so a test sees only
  // what happens afterwards. Tests that need those first hooks register and load the scene
  // themselves. The builder keeps its own copy of fill because it outlives this call. A failed
  // ASSERT leaves only this helper, not the calling test.
  void load(const std::string& name, std::function<void(Scene&)> fill) {
    eng.registerScene(name, [fill](Scene& s, std::string&) {
      fill(s);
      return true;
    });
    ASSERT_TRUE(eng.loadScene(name));
    g_trace.clear();
  }

  // The full trace of one load of "Next". Comparing a whole trace with it shows both that the
  // scene was built exactly once and that no hook of the old scene ran in between.
  const std::vector<std::string> kNextComesToLife{"N:Awake", "N:OnEnable", "N:Start"};
  Engine eng;
};

// --- scene switches asked for by code that the engine did not call ---------------------------

struct OutsideCall {
  const char* name;
  std::function<void(Reentrancy&, Engine&)> act;
  std::vector<std::string> before;  // what runs in the leaving scene
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const OutsideCall& c, std::ostream* os) {
  *os << c.name;
}

class LoadFromOutsideCall : public Reentrancy, public ::testing::WithParamInterface<OutsideCall> {};

// The scene that asked for the switch lives until the code running in it has returned.
TEST_P(LoadFromOutsideCall, SwitchesOnceTheCallReturns) {
  load("S", [](Scene& s) {
    Reentry& a = addProbe(s, "A");
    SceneObject& button = s.createObject("Button");
    // The first binding asks for the switch, the second would write "A:late". The expected traces
    // hold "A:after load call" but no "A:late", so the bindings left after a switch request must
    // not run.
    button.addComponent<engine::Button>().onClick.bindings = {bind(a.object(), "LoadOther", "Next"),
                                                              bind(a.object(), "Say", "late")};
    // Switched off while the scene is being built, so its OnEnable does not fire during load and
    // the planted switch waits for the SetActive case. That case expects no "Off:Awake", since
    // Awake has run before load clears the trace.
    Reentry& off = addProbe(s, "Off");
    off.object().setActive(false);
    off.onEnable = [](Reentry& r) { r.LoadOther("Next"); };
  });
  GetParam().act(*this, eng);
  // The leaving scene adds nothing beyond the case's own lines: no OnDisable is expected from its
  // probes as it goes.
  std::vector<std::string> expected = GetParam().before;
  expected.insert(expected.end(), kNextComesToLife.begin(), kNextComesToLife.end());
  EXPECT_EQ(g_trace, expected);
  EXPECT_EQ(eng.scene()->name(), "Next");
}

INSTANTIATE_TEST_SUITE_P(
    Engine, LoadFromOutsideCall,
    ::testing::Values(
        OutsideCall{"ButtonClick",
                    [](Reentrancy&, Engine& e) {
                      e.scene()->find("Button")->getComponent<engine::Button>()->click();
                    },
                    {"A:after load call"}},
        OutsideCall{"ButtonClickInsideTheEngine",
                    [](Reentrancy&, Engine& e) {
                      // The same click, now nested in a dispatch: the switch has to wait for the
                      // outer call to return, yet the trace must be the same as for the bare
                      // click.
                      e.dispatch([&] {
                        e.scene()->find("Button")->getComponent<engine::Button>()->click();
                      });
                    },
                    {"A:after load call"}},
        OutsideCall{"SetActive",
                    [](Reentrancy&, Engine& e) { e.scene()->find("Off")->setActive(true); },
                    {"Off:OnEnable", "Off:after load call"}},
        OutsideCall{"RoutineFirstStep",
                    [](Reentrancy& t, Engine&) {
                      Reentry& a = t.probe("A");
                      // The probe is passed as a parameter, not captured: the lambda is a
                      // temporary that is gone after this statement, while the coroutine's frame
                      // keeps its parameters. No frame is run in this case, so the first step has
                      // to run inside StartRoutine.
                      a.StartRoutine([](Reentry& r) -> engine::FrameRoutine {
                        r.LoadOther("Next");
                        co_await engine::NextFrame{};
                      }(a));
                    },
                    {"A:after load call"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the tree and the hooks of objects made or ended at run time ------------------------------

TEST_F(Reentrancy, AnObjectCannotBeMovedUnderItsOwnSubtreeAndStaysWhereItWas) {
  load("S", [](Scene& s) { s.createObject("B", &s.createObject("A")); });
  Scene& s = *eng.scene();
  SceneObject& a = *s.find("A");
  // Two ways to make a cycle: A under its own child, and A under itself. Both must leave A a root,
  // with no parent and listed once.
  for (SceneObject* newParent : {s.find("A/B"), &a}) {
    SCOPED_TRACE(newParent->path());
    s.reparent(a, newParent);
    EXPECT_EQ(s.find("A"), &a);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(s.roots(), std::vector<SceneObject*>{&a});
  }
}

struct MadeAtRunTime {
  const char* name;
  bool fromAwakeOfTheLoadingScene;
};

void PrintTo(const MadeAtRunTime& c, std::ostream* os) {
  *os << c.name;
}

class ObjectMadeAtRunTime : public Reentrancy,
                            public ::testing::WithParamInterface<MadeAtRunTime> {};

// A script added to an object made while the scene runs lives like any other.
TEST_P(ObjectMadeAtRunTime, HasItsScriptsEnabledStartedAndUpdated) {
  // The label is set before the script is handed over, because in a running scene Awake may come
  // before addComponent returns, and the test expects "Made:Awake" with its label.
  auto make = [](Scene& s) {
    auto script = std::make_unique<Reentry>();
    script->label = "Made";
    script->traceUpdates = true;
    s.createObject("Made").addComponent(std::move(script));
  };
  if (GetParam().fromAwakeOfTheLoadingScene) {
    // Registered by hand because load would clear the trace, and with it the hooks that "Made"
    // runs while the scene comes to life.
    eng.registerScene("S", [&](Scene& s, std::string&) {
      addProbe(s, "Maker").onAwake = [&](Reentry& r) { make(r.scene()); };
      return true;
    });
    ASSERT_TRUE(eng.loadScene("S"));
  } else {
    load("S", [](Scene&) {});
    eng.dispatch([&] { make(*eng.scene()); });
  }
  eng.runFrames(1);
  std::vector<std::string> made;
  // Keeps only lines that start with "Made:". In the Awake case the trace also holds lines such as
  // "Maker:Awake", which don't match.
  for (const std::string& line : g_trace)
    if (line.rfind("Made:", 0) == 0) made.push_back(line);
  EXPECT_EQ(made,
            (std::vector<std::string>{"Made:Awake", "Made:OnEnable", "Made:Start", "Made:Update"}));
}

INSTANTIATE_TEST_SUITE_P(Engine, ObjectMadeAtRunTime,
                         ::testing::Values(MadeAtRunTime{"FromAHandler", false},
                                           MadeAtRunTime{"FromAwakeOfTheLoadingScene", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Reentrancy, ADestroyedObjectStaysOffWhenItsOwnHookSwitchesItBackOn) {
  load("S", [](Scene& s) {
    Reentry& k = addProbe(s, "Keeper");
    k.onDisable = [](Reentry& r) { r.object().setActive(true); };
    k.object().addComponent<engine::Collider>();
  });
  SceneObject& o = *eng.scene()->find("Keeper");
  auto* collider = o.getComponent<engine::Collider>();
  // Checked first, or the later check that the collider has left the world would prove nothing.
  ASSERT_TRUE(collider->inWorld());
  eng.dispatch([&] { eng.scene()->destroy(o); });
  // The object is read after its destroy, which relies on its memory outlasting the dispatch; no
  // frame is run before these checks.
  EXPECT_FALSE(o.activeInHierarchy());
  EXPECT_FALSE(collider->inWorld()) << "a destroyed object is still hit by rays and shots";
  // OnDisable must be the last line: had the hook's setActive(true) taken effect, an OnEnable
  // would follow it.
  EXPECT_EQ(g_trace.back(), "Keeper:OnDisable");
}

struct ThrowingHook {
  const char* name;
  std::function<void(Reentry&)> breakIt;
  std::vector<std::string> trace;
};

void PrintTo(const ThrowingHook& c, std::ostream* os) {
  *os << c.name;
}

class HookThrowsWhileTheSceneComesToLife : public Reentrancy,
                                           public ::testing::WithParamInterface<ThrowingHook> {};

TEST_P(HookThrowsWhileTheSceneComesToLife, TheOtherScriptsStillComeToLife) {
  eng.registerScene("S", [](Scene& s, std::string&) {
    GetParam().breakIt(addProbe(s, "A"));
    addProbe(s, "B");
    return true;
  });
  ASSERT_TRUE(eng.loadScene("S"));
  // Hooks run in phases across the scene: every Awake, then every OnEnable, then every Start. A
  // throw in Awake costs A nothing later, while a throw in OnEnable costs A its Start; B gets all
  // three either way.
  EXPECT_EQ(g_trace, GetParam().trace);
  bool logged = false;
  // The exception must not vanish: its text has to turn up somewhere in a log line.
  for (const std::string& line : eng.log().lines())
    logged |= line.find("broken hook") != std::string::npos;
  EXPECT_TRUE(logged);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, HookThrowsWhileTheSceneComesToLife,
    ::testing::Values(
        ThrowingHook{"Awake",
                     [](Reentry& r) {
                       r.onAwake = [](Reentry&) { throw std::runtime_error("broken hook"); };
                     },
                     {"A:Awake", "B:Awake", "A:OnEnable", "B:OnEnable", "A:Start", "B:Start"}},
        ThrowingHook{"OnEnable",
                     [](Reentry& r) {
                       r.onEnable = [](Reentry&) { throw std::runtime_error("broken hook"); };
                     },
                     {"A:Awake", "B:Awake", "A:OnEnable", "B:OnEnable", "B:Start"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- routines ----------------------------------------------------------------------------------

// Ends a routine's work when the routine ends, finished or killed with its object.
struct OnRoutineEnd {
  // Runs from the destructor, so as a local of a coroutine it fires when the frame is destroyed,
  // even if the routine is still waiting at a co_await.
  std::function<void()> fn;
  ~OnRoutineEnd() {
    if (fn) fn();
  }
};

TEST_F(Reentrancy, AKilledRoutineMaySwitchObjectsOffAsItsFrameEnds) {
  load("S", [](Scene& s) {
    addProbe(s, "First");
    addProbe(s, "Spinner");
    addProbe(s, "Flash");
    addProbe(s, "Panel");
  });
  auto wait = [](Reentry&) -> engine::FrameRoutine {
    for (;;) co_await engine::NextFrame{};
  };
  auto flash = [](Reentry&, SceneObject* panel) -> engine::FrameRoutine {
    // The loop below never ends, so this can only fire when the routine is killed. The panel has a
    // routine of its own, so hiding it ends one more routine while others are being removed.
    OnRoutineEnd hide{[panel] { panel->setActive(false); }};
    for (;;) co_await engine::NextFrame{};
  };
  Reentry& first = probe("First");
  Reentry& flashOwner = probe("Flash");
  SceneObject& panel = *eng.scene()->find("Panel");
  first.StartRoutine(wait(first));
  probe("Spinner").StartRoutine(wait(probe("Spinner")));
  flashOwner.StartRoutine(flash(flashOwner, &panel));
  panel.getComponent<Reentry>()->StartRoutine(wait(*panel.getComponent<Reentry>()));
  eng.runFrames(1);
  // Both end in the same frame; the flash's end switches the panel off while the dead are swept.
  eng.dispatch([&] {
    first.object().setActive(false);
    flashOwner.object().setActive(false);
  });
  // Drops the OnDisable lines of First and Flash. The panel's line is expected after this point,
  // so the killed frames end during the next frames, not inside the dispatch.
  g_trace.clear();
  eng.runFrames(2);
  EXPECT_EQ(g_trace, std::vector<std::string>{"Panel:OnDisable"});
  // Of four routines, those of First and Flash end with their objects and Panel's ends through the
  // flash, which leaves one.
  EXPECT_EQ(eng.scene()->routineCount(), 1u);  // the spinner's
}

TEST_F(Reentrancy, AnEndingSceneRunsNoHooksWhenTheFramesOfItsRoutinesEnd) {
  load("S", [](Scene& s) {
    addProbe(s, "Flash");
    addProbe(s, "Other");
    // Were this hook to run while the scene ends, it would start a new routine in the middle of
    // the teardown. The final trace has no "Panel:OnDisable", so it must stay silent.
    addProbe(s, "Panel").onDisable = [](Reentry& r) {
      Reentry& other = *r.scene().find("Other")->getComponent<Reentry>();
      other.StartRoutine([](Reentry&) -> engine::FrameRoutine {
        for (;;) co_await engine::NextFrame{};
      }(other));
    };
  });
  Reentry& flash = probe("Flash");
  Reentry& other = probe("Other");
  flash.StartRoutine([](Reentry&, SceneObject* panel) -> engine::FrameRoutine {
    OnRoutineEnd hide{[panel] { panel->setActive(false); }};
    for (;;) co_await engine::NextFrame{};
  }(flash, eng.scene()->find("Panel")));
  other.StartRoutine([](Reentry&) -> engine::FrameRoutine {
    for (;;) co_await engine::NextFrame{};
  }(other));
  ASSERT_TRUE(eng.loadScene("Next"));  // from outside: the old scene ends at once
  EXPECT_EQ(g_trace, kNextComesToLife);
}

// --- asynchronous loads -------------------------------------------------------------------------

TEST_F(Reentrancy, AnAsyncLoadOvertakenByALoadOfTheSameSceneDoesNotLoadItAgain) {
  load("S", [](Scene& s) { addProbe(s, "A"); });
  std::shared_ptr<engine::SceneLoad> pending = eng.loadSceneAsync("Next");
  pending->allowSceneActivation = true;
  eng.runFrames(2);
  ASSERT_TRUE(eng.loadScene("Next"));  // the player skipped the loading screen
  // Runs past the length of an async load, so the overtaken one has every chance to build "Next"
  // again if it were still going to.
  eng.runFrames(eng.asyncLoadFrames + 2);
  EXPECT_EQ(g_trace, kNextComesToLife) << "the scene was built a second time";
  // The overtaken load must still report itself done, or code waiting on it would wait forever.
  EXPECT_TRUE(pending->isDone());
}

// --- engines ---------------------------------------------------------------------------------

TEST(Engines, TheCurrentOneIsTheLastMadeThatStillLives) {
  // Another engine may already be alive, or none; the test compares with this value instead of
  // assuming null.
  Engine* before = Engine::currentOrNull();
  auto first = std::make_unique<Engine>();
  auto second = std::make_unique<Engine>();
  auto third = std::make_unique<Engine>();
  EXPECT_EQ(Engine::currentOrNull(), third.get());
  second.reset();  // not the current one: the current stays
  EXPECT_EQ(Engine::currentOrNull(), third.get());
  third.reset();
  // Second is already gone, so the current engine falls back past it to the first.
  EXPECT_EQ(Engine::currentOrNull(), first.get());
  first.reset();
  EXPECT_EQ(Engine::currentOrNull(), before);

  first = std::make_unique<Engine>();
  second = std::make_unique<Engine>();
  // Ending the older engine must leave the newer one current, and ending that one must not bring
  // back the engine already destroyed.
  first.reset();  // made first, ended first
  EXPECT_EQ(Engine::currentOrNull(), second.get());
  second.reset();
  EXPECT_EQ(Engine::currentOrNull(), before);
}

}  // namespace
