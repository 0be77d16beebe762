// The automation driver on small scenes built in code.
#include "app/driver.h"

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <stdexcept>

#include "engine/builtin_types.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/reflection.h"
#include "engine/scene_script.h"
#include "engine/ui.h"

namespace {

// Used both as a list element and as a single field, so that paths can go through `rows[1].name`
// as well as `best.value`.
struct ProbeRow {
  std::string name;
  int32_t value = 0;
};

// A script with a field of every kind the driver prints and a few handlers.
class DriverProbe : public engine::SceneScript {
 public:
  // Changed by Bump and Roll; the tests read it to see which of the two probes a command reached.
  int32_t count = 0;
  float speed = 0.2f;
  bool armed = true;
  std::string title = "Probe";
  glm::vec3 spot{1.f, 2.5f, -3.f};
  // The pointers start null and buildMenu sets them on the first probe only. `nothing` stays null
  // there too, which is the case printed as "none".
  engine::SceneObject* panel = nullptr;
  engine::SceneObject* plain = nullptr;
  engine::SceneObject* nothing = nullptr;
  // Points to an object that has a Label, so it prints the label's text, "Hello", where `plain`
  // prints a path and "active".
  engine::SceneObject* labelled = nullptr;
  engine::Label* caption = nullptr;
  engine::Slider* volume = nullptr;
  engine::Button* playButton = nullptr;
  engine::Camera* eye = nullptr;
  // Leads to the other probe, so a path can step from one script into another:
  // `DriverProbe.buddy.title` reads "Second".
  DriverProbe* buddy = nullptr;
  const engine::AudioClip* clip = nullptr;
  const engine::Sprite* icon = nullptr;
  engine::BoundEventList onDone;
  std::vector<int32_t> scores{10, 20, 30};
  std::vector<ProbeRow> rows{{"first", 1}, {"second", 2}};
  ProbeRow best{"top", 99};
  // Counts runs of Start. It stays 0 on a probe whose object has not been active yet, which shows
  // when a deferred Start happens.
  int32_t starts = 0;

  void Start() override { ++starts; }
  void Bump() { ++count; }
  // Leaves two traces, the title and a log line. The title also decides which clip Play uses.
  void Say(const std::string& text) {
    title = text;
    engine().log().write("said " + text);
  }
  void Boom() { throw std::runtime_error("kaboom"); }
  void ShowPanel() { panel->setActive(true); }
  void GoTo(const std::string& scene) { engine().loadScene(scene); }
  // Looks the clip up by the current title, so `Say shot` followed by `Play` makes `sounds` report
  // "shot".
  void Play() { engine().audio().playOneShot(*engine().audio().clip(title), 1.f); }
  // Draws from the engine's own generator, so the result follows from the seed. The wide range
  // makes it unlikely that two seeds give the same number.
  void Roll() { count = engine().random().range(0, 1000000); }
  void SlowDown() { engine().time().timeScale = 0.2f; }
  void Quit() { engine().app().quit(); }
};

// Called by every fixture and by the repeat test, while the registry is shared by the whole
// process; the once flag keeps the types from being registered again.
void registerProbe() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::registerBuiltinTypes();
    engine::registerPhysicsTypes();
    engine::Registry& r = engine::Registry::get();
    // The names given here and below are the words that commands and button bindings use, as in
    // `DriverProbe.rows[1].name`. Renaming one means changing the cases that spell it.
    r.addRecord<ProbeRow>("DriverProbeRow")
        .field("name", &ProbeRow::name)
        .field("value", &ProbeRow::value);
    r.add<DriverProbe>("DriverProbe")
        .field("count", &DriverProbe::count)
        .field("speed", &DriverProbe::speed)
        .field("armed", &DriverProbe::armed)
        .field("title", &DriverProbe::title)
        .field("spot", &DriverProbe::spot)
        .field("panel", &DriverProbe::panel)
        .field("plain", &DriverProbe::plain)
        .field("nothing", &DriverProbe::nothing)
        .field("labelled", &DriverProbe::labelled)
        .field("caption", &DriverProbe::caption)
        .field("volume", &DriverProbe::volume)
        .field("playButton", &DriverProbe::playButton)
        .field("eye", &DriverProbe::eye)
        .field("buddy", &DriverProbe::buddy)
        .field("clip", &DriverProbe::clip)
        .field("icon", &DriverProbe::icon)
        .field("onDone", &DriverProbe::onDone)
        .field("scores", &DriverProbe::scores)
        .field("rows", &DriverProbe::rows)
        .field("best", &DriverProbe::best)
        .field("starts", &DriverProbe::starts)
        .handler("Bump", &DriverProbe::Bump)
        .handler("Say", &DriverProbe::Say)
        .handler("Boom", &DriverProbe::Boom)
        .handler("ShowPanel", &DriverProbe::ShowPanel)
        .handler("GoTo", &DriverProbe::GoTo)
        .handler("Play", &DriverProbe::Play)
        .handler("Roll", &DriverProbe::Roll)
        .handler("SlowDown", &DriverProbe::SlowDown)
        .handler("Quit", &DriverProbe::Quit);
  });
}

// Makes a child object with a button whose click calls `handler` on the DriverProbe of `target`.
// No `arg` means a binding without argument, as for Bump. The button is returned so that the
// caller can switch it or its object off.
engine::Button& addButton(engine::Scene& s, engine::SceneObject& parent, const std::string& name,
                          engine::SceneObject& target, const std::string& handler,
                          std::optional<std::string> arg = std::nullopt) {
  auto& b = s.createObject(name, &parent).addComponent<engine::Button>();
  b.onClick.bindings.push_back({&target, "DriverProbe", handler, std::move(arg)});
  return b;
}

// Menu:
//   Game          DriverProbe #1, Camera (fov 75), Collider (2 x 3 x 4 trigger)
//   Canvas
//     Title       Label "Hello"
//     Play        Button -> Bump            (its child Text: Label "Play")
//     Level1      Button -> Say "one"
//     Level2      Button -> Say "two"       (inactive)
//     Locked      Button -> Say "three"     (not interactable)
//     Dead        Button -> Say "dead"      (inactive)
//     Shut        Button -> Say "dead"      (not interactable)
//     Volume      Slider 0.5
//     Panel       (inactive) DriverProbe #2
//       Inner
//   Empty
void buildMenu(engine::Scene& s) {
  // The order of creation matters: `tree` lists siblings in this order, `click` takes the first
  // usable button, and CLASS#N numbers the probes with Game's as 1 and Panel's as 2.
  auto& game = s.createObject("Game");
  auto& probe = game.addComponent<DriverProbe>();
  auto& cam = game.addComponent<engine::Camera>();
  cam.fieldOfView = 75;
  auto& box = game.addComponent<engine::Collider>();  // fields behind a getter and a setter
  box.setSize({2, 3, 4});
  box.setTrigger(true);
  auto& canvas = s.createObject("Canvas");
  auto& title = s.createObject("Title", &canvas).addComponent<engine::Label>();
  title.text = "Hello";
  auto& play = addButton(s, canvas, "Play", game, "Bump");
  s.createObject("Text", &play.object()).addComponent<engine::Label>().text = "Play";
  // These five buttons share the handler Say and differ in argument and state. `click` therefore
  // has to match the argument and, when it must refuse, give the right reason.
  addButton(s, canvas, "Level1", game, "Say", "one");
  addButton(s, canvas, "Level2", game, "Say", "two").object().setActive(false);
  addButton(s, canvas, "Locked", game, "Say", "three").interactable = false;
  addButton(s, canvas, "Dead", game, "Say", "dead").object().setActive(false);
  addButton(s, canvas, "Shut", game, "Say", "dead").interactable = false;
  auto& volume = s.createObject("Volume", &canvas).addComponent<engine::Slider>();
  volume.value = 0.5f;
  auto& panel = s.createObject("Panel", &canvas);
  auto& second = panel.addComponent<DriverProbe>();
  // Differs from the default "Probe", so a read of the title tells which probe answered.
  second.title = "Second";
  s.createObject("Inner", &panel);
  // Inner itself stays active and is hidden only through its parent: `tree Canvas/Panel` gives
  // "none" now and "Canvas/Panel/Inner" once ShowPanel has run.
  panel.setActive(false);
  s.createObject("Empty");

  probe.panel = &panel;
  // Created after Empty but under Canvas, so `tree`, which goes through an object's children
  // before its next sibling, lists it ahead of Empty.
  probe.plain = &s.createObject("Plain", &canvas);
  probe.labelled = &title.object();
  probe.caption = &title;
  probe.volume = &volume;
  probe.playButton = &play;
  probe.eye = &cam;
  probe.buddy = &second;
  // The clip and the icon are fetched by name, and the driver prints those names back: "click" and
  // "star".
  probe.clip = s.engine().audio().clip("click");
  probe.icon = s.engine().sprites().get("star");
  probe.onDone.bindings.push_back({&game, "DriverProbe", "Bump", std::nullopt});
}

// Gives each test its own engine with Menu loaded and a driver on it, so what one test changes in
// the scene or the store does not reach the next.
class DriverTest : public ::testing::Test {
 protected:
  DriverTest() {
    // Has to come before the first command, since the driver looks classes, fields and handlers up
    // in the registry.
    registerProbe();
    engine.registerScene("Menu", [](engine::Scene& s, std::string&) {
      buildMenu(s);
      return true;
    });
    engine.registerScene("Second", [](engine::Scene& s, std::string&) {
      s.createObject("Only");
      return true;
    });
    // A loader that returns false has failed, and its `error` text ends up in the answer to
    // `load`.
    engine.registerScene("Broken", [](engine::Scene&, std::string& error) {
      error = "object \"Canvas\": bad content";
      return false;
    });
    engine.loadScene("Menu");
    // Throws away whatever loading Menu logged, so that `log` starts at "none" and shows just what
    // a test caused.
    engine.log().take();
  }

  std::string run(const std::string& line) { return driver.execute(line).value_or("<nothing>"); }
  // Looks the object up afresh on each call, because a load replaces the scene and its scripts. It
  // needs Menu to be the current scene. The numbers match the driver's DriverProbe#1 and #2, and
  // the second is found even while its panel is inactive.
  DriverProbe& probe(int n = 1) {
    engine::SceneObject* o = engine.scene()->find(n == 1 ? "Game" : "Canvas/Panel");
    return *o->getComponent<DriverProbe>();
  }

  // Declared before `driver`, which is built from it; members are destroyed in reverse, so the
  // engine also outlives the driver.
  engine::Engine engine;
  app::Driver driver{engine};
};

struct Case {
  const char* line;
  const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the command for a case instead of
// the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.line;
}

// Commands that only read: each on a fresh Menu scene.
class DriverQueryTest : public DriverTest, public ::testing::WithParamInterface<Case> {};

TEST_P(DriverQueryTest, PrintsItsOneLine) {
  // The whole answer is compared, so spacing and wording count as part of the driver's interface.
  EXPECT_EQ(run(GetParam().line), GetParam().expected);
}

// Plain `DriverProbe` means Game's probe here, since the one on the inactive Panel does not count.
// List indexes start at 0 while #N starts at 1: `scores[2]` is the third score, 30, and
// `DriverProbe#2` is the second probe. A list prints its length and a binding list the number of
// its bindings. The float 0.2f comes out as "0.2", without the digits of its binary rounding.
INSTANTIATE_TEST_SUITE_P(
    Fields, DriverQueryTest,
    ::testing::Values(
        Case{"field DriverProbe.count", "0"}, Case{"field DriverProbe.speed", "0.2"},
        Case{"field DriverProbe.armed", "true"}, Case{"field DriverProbe.title", "Probe"},
        Case{"field DriverProbe.spot", "1 2.5 -3"},
        Case{"field DriverProbe.panel", "Canvas/Panel inactive"},
        Case{"field DriverProbe.plain", "Canvas/Plain active"},
        Case{"field DriverProbe.nothing", "none"}, Case{"field DriverProbe.labelled", "Hello"},
        Case{"field DriverProbe.caption", "Hello"}, Case{"field DriverProbe.volume", "0.5"},
        Case{"field DriverProbe.playButton", "interactable"}, Case{"field DriverProbe.eye", "75"},
        Case{"field DriverProbe.buddy", "Canvas/Panel inactive"},
        Case{"field DriverProbe.clip", "click"}, Case{"field DriverProbe.icon", "star"},
        Case{"field DriverProbe.onDone", "1"}, Case{"field DriverProbe.scores", "3"},
        Case{"field DriverProbe.scores[2]", "30"}, Case{"field DriverProbe.rows", "2"},
        Case{"field DriverProbe.rows[1].name", "second"},
        Case{"field DriverProbe.rows[0].value", "1"},
        Case{"field DriverProbe.best", "{name=top, value=99}"},
        Case{"field DriverProbe.best.value", "99"}, Case{"field DriverProbe.buddy.title", "Second"},
        Case{"field DriverProbe#2.title", "Second"}, Case{"field Button#1.interactable", "true"},
        Case{"field Slider.value", "0.5"}, Case{"field Camera.fieldOfView", "75"},
        Case{"field Collider.size", "2 3 4"}, Case{"field Collider.isTrigger", "true"},
        Case{"active DriverProbe.panel", "false"}, Case{"active DriverProbe.plain", "true"},
        Case{"active DriverProbe.caption", "true"}, Case{"active DriverProbe.buddy", "false"}));

// The messages quote the path up to the part that failed. Label is ambiguous because Title and the
// Text under Play are both active. A vector such as `Collider.size` is a single value, so neither
// `.x` nor `[0]` goes into it. An index past the end (3 in a list of 3) and a malformed one (-1)
// get different messages.
INSTANTIATE_TEST_SUITE_P(
    FieldErrors, DriverQueryTest,
    ::testing::Values(
        Case{"field DriverProbe", "error: field needs CLASS.FIELD"},
        Case{"field Nobody.count", "error: unknown class Nobody"},
        Case{"field Image.sprite", "error: no Image in the scene"},
        Case{"field Label.text", "error: 2 of 2 Label are active (pick one with Label#N)"},
        Case{"field DriverProbe#3.count", "error: no DriverProbe#3 (2 DriverProbe in the scene)"},
        Case{"field DriverProbe#0.count",
             "error: bad index in DriverProbe#0 (CLASS#N counts from 1)"},
        Case{"field DriverProbe.nope", "error: no field DriverProbe.nope"},
        Case{"field DriverProbe.scores[3]", "error: index 3 outside DriverProbe.scores (3 long)"},
        Case{"field DriverProbe.scores[-1]", "error: bad index in DriverProbe.scores[-1]"},
        Case{"field DriverProbe.scores[1", "error: missing ] in DriverProbe.scores[1"},
        Case{"field DriverProbe.count[0]", "error: DriverProbe.count is not a list"},
        Case{"field DriverProbe.count.x", "error: DriverProbe.count has no fields"},
        Case{"field Collider.size.x", "error: Collider.size has no fields"},
        Case{"field Collider.size[0]", "error: Collider.size is not a list"},
        Case{"field DriverProbe.rows[0].nope", "error: no field DriverProbe.rows[0].nope"},
        Case{"field DriverProbe.best.", "error: bad field path DriverProbe.best."},
        Case{"active DriverProbe.count", "error: DriverProbe.count is not an object or component"},
        Case{"active DriverProbe.nothing", "error: DriverProbe.nothing is none"}));

// The full `tree` leaves out Level2, Dead and Panel, which are inactive, but keeps Locked and
// Shut, which are merely not interactable. 2147483648 is one more than a 32-bit int holds and is
// refused rather than wrapped. Not-a-number and 1e300 both parse as floating point, so `seconds`
// has to turn them down by value. Command words are case-sensitive: `Scene` is unknown.
INSTANTIATE_TEST_SUITE_P(
    Others, DriverQueryTest,
    ::testing::Values(
        Case{"scene", "Menu"}, Case{"scene now", "error: scene takes no argument"},
        Case{"timescale", "1"}, Case{"sounds", "none"}, Case{"log", "none"},
        Case{"tree Canvas/Panel", "none"}, Case{"tree Canvas/Play", "Canvas/Play/Text"},
        Case{"tree Canvas/Missing", "error: no object Canvas/Missing"},
        Case{"tree",
             "Game Canvas Canvas/Title Canvas/Play Canvas/Play/Text Canvas/Level1 Canvas/Locked "
             "Canvas/Shut Canvas/Volume Canvas/Plain Empty"},
        Case{"get Unset", "0"}, Case{"gets Unset", ""}, Case{"get", "error: get needs a key"},
        Case{"get a b", "error: get takes one key"},
        Case{"set Cash", "error: set Cash needs a whole number from -2147483648 to 2147483647"},
        Case{"set Cash 2147483648",
             "error: set Cash needs a whole number from -2147483648 to 2147483647"},
        Case{"set Cash 1.5", "error: set Cash needs a whole number from -2147483648 to 2147483647"},
        Case{"set", "error: set needs KEY N"}, Case{"sets", "error: sets needs KEY TEXT"},
        Case{"frames", "error: frames needs a whole number of frames, 0 or more"},
        Case{"frames -1", "error: frames needs a whole number of frames, 0 or more"},
        Case{"frames 2x", "error: frames needs a whole number of frames, 0 or more"},
        Case{"seconds -0.5", "error: seconds needs a number of seconds, 0 or more"},
        Case{"seconds nan", "error: seconds needs a number of seconds, 0 or more"},
        Case{"seconds 1e300", "error: seconds 1e300 is too long"},
        Case{"key escape", "error: key needs NAME down|up"},
        Case{"key escape sideways", "error: key needs NAME down|up"},
        Case{"key shift down", "error: unknown key shift"},
        Case{"load", "error: load needs a scene name"},
        Case{"load Nowhere", "error: Scene 'Nowhere' couldn't be loaded: no scene of that name"},
        Case{"load Broken",
             "error: Scene 'Broken' couldn't be loaded: object \"Canvas\": bad content"},
        Case{"quit now", "error: quit takes no argument"},
        Case{"jump", "error: unknown command jump"},
        Case{"Scene", "error: unknown command Scene"}));

// `click` tells a binding that does not exist from one that exists but cannot be pressed, and
// names the button in the second case. For `call`, the script is chosen before the handler is
// looked up: `Label.Bump` fails on the two active labels, not on the missing handler. Whether an
// argument is needed follows from the registered handler, so Say without text and Bump with some
// are both refused.
INSTANTIATE_TEST_SUITE_P(
    ClickAndCallErrors, DriverQueryTest,
    ::testing::Values(
        Case{"click", "error: click needs a handler name"},
        Case{"click Nothing", "error: no button bound to Nothing"},
        Case{"click Say four", "error: no button bound to Say four"},
        Case{"click Say two", "error: the button bound to Say two (Canvas/Level2) is inactive"},
        Case{"click Say three",
             "error: the button bound to Say three (Canvas/Locked) is not interactable"},
        // Both an inactive and a locked button: the locked one is the nearer miss.
        Case{"click Say dead",
             "error: the button bound to Say dead (Canvas/Shut) is not interactable"},
        Case{"call Bump", "error: call needs CLASS.HANDLER"},
        Case{"call Nobody.Bump", "error: unknown class Nobody"},
        Case{"call Label.Bump", "error: 2 of 2 Label are active (pick one with Label#N)"},
        Case{"call DriverProbe.Jump", "error: DriverProbe has no handler Jump"},
        Case{"call DriverProbe.Say", "error: DriverProbe.Say needs a text argument"},
        Case{"call DriverProbe.Bump 3", "error: DriverProbe.Bump takes no argument"},
        Case{"call DriverProbe#x.Bump",
             "error: bad index in DriverProbe#x (CLASS#N counts from 1)"},
        Case{"call DriverProbe.Boom", "error: the game threw: kaboom"}));

TEST_F(DriverTest, ClickPressesTheFirstActiveInteractableButtonOfTheHandler) {
  EXPECT_EQ(run("click Bump"), "ok");
  EXPECT_EQ(probe().count, 1);
  // Without an argument any binding of the handler counts; Level1 is the first usable one.
  EXPECT_EQ(run("click Say"), "ok");
  EXPECT_EQ(probe().title, "one");
  // Cleared so that the next check cannot pass on the "one" left by the click before.
  probe().title = "";
  EXPECT_EQ(run("click Say one"), "ok");
  EXPECT_EQ(probe().title, "one");
}

// ShowPanel makes the second probe active for the first time, so its Start is due. No frame is run
// between the two commands, hence the 1 read next shows that `call` itself ran it before
// answering.
TEST_F(DriverTest, ClickAndCallRunDeferredStartsBeforeAnswering) {
  EXPECT_EQ(probe(2).starts, 0);
  EXPECT_EQ(run("call DriverProbe#1.ShowPanel"), "ok");
  EXPECT_EQ(run("field DriverProbe#2.starts"), "1");
  // Now both probes are active: the class alone is ambiguous.
  EXPECT_EQ(run("call DriverProbe.Bump"),
            "error: 2 of 2 DriverProbe are active (pick one with DriverProbe#N)");
  EXPECT_EQ(run("call DriverProbe#2.Bump"), "ok");
  EXPECT_EQ(probe(2).count, 1);
  EXPECT_EQ(probe(1).count, 0);
}

// With no number the active script is taken. With #N the script is taken even if inactive, and the
// text after the handler name, spaces included, is the argument.
TEST_F(DriverTest, CallPicksTheActiveScriptOrTheOnlyOne) {
  EXPECT_EQ(run("call DriverProbe.Say hello there"), "ok");  // the inactive #2 does not count
  EXPECT_EQ(probe(1).title, "hello there");
  EXPECT_EQ(run("call DriverProbe#2.Say inactive too"), "ok");
  EXPECT_EQ(probe(2).title, "inactive too");
  // Second holds no probe, so the same class name that worked above now finds none; the driver has
  // kept nothing from the old scene.
  EXPECT_EQ(run("load Second"), "ok");
  EXPECT_EQ(run("call DriverProbe.Bump"), "error: no DriverProbe in the scene");
}

TEST_F(DriverTest, AThrowingHandlerIsAnErrorAndStaysOnTheLog) {
  EXPECT_EQ(run("call DriverProbe.Boom"), "error: the game threw: kaboom");
  // The log has the bare message, while the answer puts "the game threw" before it. Both are
  // needed: a script sees the failure at once, and the log still records it.
  EXPECT_EQ(run("log"), "error: kaboom");
}

TEST_F(DriverTest, LoadSwitchesAtOnceAndAFailedLoadKeepsTheScene) {
  EXPECT_EQ(run("load Broken"),
            "error: Scene 'Broken' couldn't be loaded: object \"Canvas\": bad content");
  // The failed load has not cleared the scene, so later commands go on working on Menu.
  EXPECT_EQ(run("scene"), "Menu");
  EXPECT_EQ(run("load Second"), "ok");
  EXPECT_EQ(run("scene"), "Second");
  EXPECT_EQ(run("tree"), "Only");
  // A handler's load happens once the handler has returned, before the answer.
  EXPECT_EQ(run("load Menu"), "ok");
  // The handler runs on a script of the scene it asks to leave, so the switch has to wait until it
  // is done. The next command must already see Second.
  EXPECT_EQ(run("call DriverProbe.GoTo Second"), "ok");
  EXPECT_EQ(run("scene"), "Second");
}

TEST_F(DriverTest, LoadTakesTheRestOfTheLineAsTheName) {
  // A space in the name would cut it short if `load` took one word.
  engine.registerScene("GamePlay 1", [](engine::Scene& s, std::string&) {
    s.createObject("Level");
    return true;
  });
  EXPECT_EQ(run("load GamePlay 1"), "ok");
  EXPECT_EQ(run("scene"), "GamePlay 1");
}

TEST_F(DriverTest, FramesAndSecondsAdvanceWholeFixedFrames) {
  struct Step {
    const char* line;
    uint64_t frames;
  };
  // At 60 frames a second a part of a frame counts as a whole one: 0.01 s is 0.6 frames and gives
  // 1, 0.02 s is 1.2 and gives 2, and even 1e-9 gives 1. Exact multiples must not gain a frame:
  // 0.5 s is 30, not 31.
  const Step steps[] = {{"frames 0", 0},     {"frames 3", 3},    {"seconds 0", 0},
                        {"seconds 0.5", 30}, {"seconds 1", 60},  {"seconds 0.01", 1},
                        {"seconds 0.02", 2}, {"seconds 1e-9", 1}};
  for (const Step& s : steps) {
    // The count runs on from step to step, so the difference is what gets checked.
    uint64_t before = engine.time().frameCount;
    EXPECT_EQ(run(s.line), "ok") << s.line;
    EXPECT_EQ(engine.time().frameCount - before, s.frames) << s.line;
  }
}

TEST_F(DriverTest, SecondsUseTheDriversFrameLength) {
  // A second driver on the same engine with frames of 0.1 s: one second is 10 frames, where the
  // fixture's driver would run 60.
  app::Driver slow(engine, 0.1);
  uint64_t before = engine.time().frameCount;
  EXPECT_EQ(slow.execute("seconds 1"), "ok");
  EXPECT_EQ(engine.time().frameCount - before, 10u);
}

TEST_F(DriverTest, StoreCommandsReadAndWriteTheSaveStore) {
  EXPECT_EQ(run("set Cash 250"), "ok");
  EXPECT_EQ(engine.store().getInt("Cash"), 250);
  EXPECT_EQ(run("get Cash"), "250");
  EXPECT_EQ(run("set Low -2147483648"), "ok");
  EXPECT_EQ(run("get Low"), "-2147483648");
  // One space ends the key and the rest is kept, so the two spaces before "two" leave one in the
  // stored value, and the space at the end stays.
  EXPECT_EQ(run("sets Name  two  spaces "), "ok");  // the text is the rest of the line, exactly
  EXPECT_EQ(engine.store().getString("Name"), " two  spaces ");
  EXPECT_EQ(run("gets Name"), " two  spaces ");
  // A key without text stores an empty string. This differs from `sets` alone, which is an error.
  EXPECT_EQ(run("sets Name"), "ok");
  EXPECT_EQ(run("gets Name"), "");
  EXPECT_EQ(run("set Cash oops"),
            "error: set Cash needs a whole number from -2147483648 to 2147483647");
  EXPECT_EQ(run("get Cash"), "250");  // a refused set changes nothing
}

// A script reads one line per command, so a raw break inside a value would shift the answers after
// it. The break is printed as a backslash and a letter; carriage returns are treated the same way.
TEST_F(DriverTest, AValueWithALineBreakStaysOnOneLine) {
  engine.store().setString("Multi", "a\nb\r\nc");
  EXPECT_EQ(run("gets Multi"), "a\\nb\\r\\nc");
  probe().title = "x\ny";
  EXPECT_EQ(run("field DriverProbe.title"), "x\\ny");
}

TEST_F(DriverTest, TimeScaleKeysSoundsAndLogReportWhatTheGameDid) {
  EXPECT_EQ(run("call DriverProbe.SlowDown"), "ok");
  // The field is a float set to 0.2f and must still print as "0.2".
  EXPECT_EQ(run("timescale"), "0.2");

  // `key` changes the state and runs no frame; the key stays down until the matching `up`.
  EXPECT_EQ(run("key escape down"), "ok");
  EXPECT_TRUE(engine.input().getKey(engine::Key::Escape));
  EXPECT_EQ(run("key escape up"), "ok");
  EXPECT_FALSE(engine.input().getKey(engine::Key::Escape));
  EXPECT_EQ(run("key fire down"), "ok");
  EXPECT_TRUE(engine.input().getKey(engine::Key::Fire));

  // The title is still "Probe" here, so that is the first clip played. Say then changes it to
  // "shot" for the second.
  EXPECT_EQ(run("call DriverProbe.Play"), "ok");
  EXPECT_EQ(run("call DriverProbe.Say shot"), "ok");
  EXPECT_EQ(run("call DriverProbe.Play"), "ok");
  EXPECT_EQ(run("sounds"), "Probe shot");
  EXPECT_EQ(run("sounds"), "none");  // only what was played since the last `sounds`

  EXPECT_EQ(run("call DriverProbe.Say a"), "ok");
  EXPECT_EQ(run("call DriverProbe.Say b"), "ok");
  // Entries come oldest first, joined by " | " to stay on one line. "said shot" is still there
  // because nothing has read the log since, and reading it empties it.
  EXPECT_EQ(run("log"), "said shot | said a | said b");
  EXPECT_EQ(run("log"), "none");
}

TEST_F(DriverTest, TreeListsOnlyActiveObjectsAndFollowsActivation) {
  EXPECT_EQ(run("call DriverProbe.ShowPanel"), "ok");
  EXPECT_EQ(run("tree Canvas/Panel"), "Canvas/Panel/Inner");
  // The number is needed from here on: both probes are active after ShowPanel, and the bare class
  // name would be ambiguous.
  EXPECT_EQ(run("active DriverProbe#1.panel"), "true");
  EXPECT_EQ(run("field DriverProbe#1.panel"), "Canvas/Panel active");
}

TEST_F(DriverTest, CommandsNeedingASceneSayThereIsNone) {
  // The fixture's engine already has Menu loaded, so a new one is used that never loaded a scene.
  engine::Engine bare;
  app::Driver d(bare);
  for (const char* line : {"scene", "tree", "click Bump", "call DriverProbe.Bump",
                           "field DriverProbe.count", "active DriverProbe.panel"})
    EXPECT_EQ(d.execute(line), "error: no scene loaded") << line;
  EXPECT_EQ(d.execute("frames 2"), "ok");  // the engine still runs without a scene
}

TEST_F(DriverTest, BlankLinesAndCommentsPrintNothing) {
  // Compared with nullopt rather than with an empty text, since an empty answer would still print
  // a line.
  for (const char* line : {"", "   ", "\t", "# a comment", "  # indented comment", "\r"})
    EXPECT_EQ(driver.execute(line), std::nullopt) << '"' << line << '"';
  EXPECT_EQ(run("scene\r"), "Menu");  // a script saved with CRLF
  EXPECT_EQ(run("  scene"), "Menu");
}

TEST_F(DriverTest, AddedCommandsMatchTheLongestWordAndGetTheRest) {
  // Added commands are matched by whole words, longest first. "fps kill ragdoll" goes to `fps
  // kill` with "ragdoll", while "fps killer" falls back to `fps` with "killer" as the rest.
  driver.addCommand("fps", [](app::Driver&, const std::string& rest) { return "fps:" + rest; });
  driver.addCommand("fps kill", [](app::Driver&, const std::string& rest) {
    return rest.empty() ? app::Driver::error("kill what?") : "killed " + rest;
  });
  // The return type is written out because a lambda that only throws would otherwise return void
  // and not fit the command's type.
  driver.addCommand("explode", [](app::Driver&, const std::string&) -> std::string {
    throw std::runtime_error("bad command code");
  });
  EXPECT_EQ(run("fps kill ragdoll"), "killed ragdoll");
  EXPECT_EQ(run("fps kill"), "error: kill what?");
  EXPECT_EQ(run("fps killer"), "fps:killer");
  EXPECT_EQ(run("fps"), "fps:");
  // The word "internal" sets a throwing command apart from a throwing game handler, which answers
  // "the game threw".
  EXPECT_EQ(run("explode"), "error: internal: bad command code");

  // Commands belong to the driver they were added to, so this one knows `fps hp` but no plain
  // `fps`. As `fps` begins a known two-word command, the error names two words, "fps bogus", and
  // leaves out "now".
  app::Driver plain(engine);
  plain.addCommand("fps hp", [](app::Driver&, const std::string&) { return "100"; });
  EXPECT_EQ(plain.execute("fps hp"), "100");
  EXPECT_EQ(plain.execute("fps bogus now"), "error: unknown command fps bogus");
}

TEST_F(DriverTest, RunAnswersEveryCommandAndGoesOnAfterErrors) {
  std::istringstream in("scene\n\n# skip me\nbogus\nset Cash 5\nget Cash\n");
  std::ostringstream out;
  // Without strict an error is just another answer, and the result is still 0. The blank line and
  // the comment add nothing to the output, so four commands give four lines.
  EXPECT_EQ(driver.run(in, out, /*strict=*/false), 0);
  EXPECT_EQ(out.str(), "Menu\nerror: unknown command bogus\nok\n5\n");
}

TEST_F(DriverTest, StrictRunStopsAtTheFirstError) {
  std::istringstream in("scene\nbogus\nset Cash 5\n");
  std::ostringstream out;
  // The failing command's answer is still printed before the run stops with 1.
  EXPECT_EQ(driver.run(in, out, /*strict=*/true), 1);
  EXPECT_EQ(out.str(), "Menu\nerror: unknown command bogus\n");
  // Unset keys read as 0, so this shows that the `set` after the error was never carried out.
  EXPECT_EQ(engine.store().getInt("Cash"), 0);
}

TEST_F(DriverTest, RunEndsAtQuitOrWhenTheGameQuits) {
  {
    std::istringstream in("quit\nset Cash 5\n");
    std::ostringstream out;
    // `quit` is answered like any other command and ends the run with 0 even though input is left
    // over.
    EXPECT_EQ(driver.run(in, out, true), 0);
    EXPECT_EQ(out.str(), "ok\n");
    EXPECT_TRUE(driver.finished());
  }
  {
    app::Driver d(engine);
    // The engine is shared with the first block. Clearing the flag keeps a request left from there
    // from ending this run before its handler is called.
    engine.app().quitRequested = false;
    std::istringstream in("call DriverProbe.Quit\nset Cash 5\n");
    std::ostringstream out;
    EXPECT_EQ(d.run(in, out, true), 0);
    EXPECT_EQ(out.str(), "ok\n");
  }
  // Covers both blocks: neither `set` after a quit may reach the store.
  EXPECT_EQ(engine.store().getInt("Cash"), 0);
}

// The same script on the same seed prints the same bytes.
TEST(DriverRepeat, TheSameScriptAndSeedPrintTheSameLines) {
  // This test does not use the fixture, so it has to register the types itself.
  registerProbe();
  // Mixes random numbers, frames, sounds, log and errors, so that a source of variation in any of
  // them would show up in the text.
  const std::string script =
      "call DriverProbe.Roll\nfield DriverProbe.count\ncall DriverProbe.Roll\n"
      "field DriverProbe.count\nclick Bump\nframes 5\nseconds 0.25\ncall DriverProbe.Play\n"
      "sounds\ncall DriverProbe.Boom\nlog\ntree\nfield DriverProbe.panel\nbogus\n";
  // Builds a new engine, scene and driver per call, so nothing carries over from the run before.
  // The seed is set before the scene is loaded, so numbers drawn during loading would follow it as
  // well.
  auto once = [&](uint32_t seed) {
    engine::Engine e;
    e.random().seed(seed);
    e.registerScene("Menu", [](engine::Scene& s, std::string&) {
      buildMenu(s);
      return true;
    });
    e.loadScene("Menu");
    app::Driver d(e);
    std::istringstream in(script);
    std::ostringstream out;
    // Not strict, because Boom and `bogus` answer with errors on purpose and the lines after Boom
    // must still run.
    d.run(in, out, false);
    return out.str();
  };
  // Two runs on seed 7 must agree to the byte. Seed 8 must differ, or the comparison would also
  // pass with a game that ignores its seed.
  std::string first = once(7);
  EXPECT_EQ(first, once(7));
  EXPECT_NE(first, once(8));  // the seed does reach the game
}

}  // namespace
