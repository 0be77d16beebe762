// The driver's own commands. Each returns its one result line.
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>

#include "app/driver.h"
#include "app/driver_fields.h"
#include "app/driver_text.h"
#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/ui.h"
#include "platform/ui_hit.h"

namespace app {

namespace {

using engine::Engine;

const std::string kOk = "ok";

// Checks before it calls fn, so a line with a stray argument does nothing: "quit now" answers an
// error and leaves the driver running. A `rest` of blanks counts as no argument.
std::string noArgument(const std::string& command, const std::string& rest,
                       const std::function<std::string()>& fn) {
  if (!trim(rest).empty()) return Driver::error(command + " takes no argument");
  return fn();
}


// finished is asked before each frame, so a quit during the run ends it early and the answer is
// still "ok"; a count of 0 runs nothing. Both callers keep the count within the int32 range.
std::string runFrames(Driver& d, int64_t n) {
  for (int64_t i = 0; i < n && !d.finished(); ++i) d.stepFrame();
  return kOk;
}

std::string framesCommand(Driver& d, const std::string& rest) {
  std::optional<int32_t> n = parseInt32(rest);
  if (!n || *n < 0) return Driver::error("frames needs a whole number of frames, 0 or more");
  return runFrames(d, *n);
}

std::string secondsCommand(Driver& d, const std::string& rest) {
  std::optional<double> s = parseNumber(rest);
  if (!s || *s < 0) return Driver::error("seconds needs a number of seconds, 0 or more");
  // Each frame reports its own length here, so the count isn't known beforehand and the last frame
  // may run past the time asked: 1 s in frames of 0.4 s takes three.
  if (!d.fixedStep()) {
    // On the wall clock: frames until that much real time has passed.
    for (double spent = 0; spent < *s && !d.finished();) spent += d.stepFrame();
    return kOk;
  }
  // A hair under a whole frame is that frame: 0.5 s at 1/60 s is 30 frames, not 31.
  double frames = std::ceil(*s / d.frameSeconds() - 1e-9);
  if (frames < 0) frames = 0;
  // Checked while still a double, because converting one that doesn't fit the integer is
  // undefined. At 1/60 s a frame the limit is near 35.8 million seconds.
  if (frames > std::numeric_limits<int32_t>::max())
    return Driver::error("seconds " + std::string(trim(rest)) + " is too long");
  return runFrames(d, static_cast<int64_t>(frames));
}

std::string loadCommand(Driver& d, const std::string& name) {
  Engine& e = d.engine();
  if (name.empty()) return Driver::error("load needs a scene name");
  // The outcome of loadScene is read against two marks taken before it: a changed generation means
  // loaded, and log lines from `logged` on are the new ones.
  uint64_t generation = e.sceneGeneration();
  size_t logged = e.log().lines().size();
  e.loadScene(name);
  if (e.sceneGeneration() != generation) return kOk;
  // The engine logged why; that line is the answer (it stays on the log too).
  const auto& lines = e.log().lines();
  std::string why = "scene " + name + " was not loaded";
  const std::string prefix = "Scene '" + name + "' couldn't be loaded";
  // The reason gets more exact step by step: the general text, then the last new log line, then a
  // new line that opens with the load failure text, wherever it stands among the new ones.
  if (lines.size() > logged) why = lines.back();
  for (size_t i = logged; i < lines.size(); ++i)
    if (lines[i].rfind(prefix, 0) == 0) why = lines[i];
  return Driver::error(why);
}

// The widget over the centre of a button's rectangle, as a press there would find it. A button
// without a rectangle is pressed by code only and is never covered.
engine::SceneObject* coverOfCentre(const engine::Scene& scene, const engine::Button& b,
                                   glm::vec2 screen) {
  const auto* r = b.object().getComponent<engine::RectTransform>();
  if (!r) return nullptr;
  const platform::PixelRect px = platform::pixelRect(*r, screen);
  return platform::coverAt(scene, b, {px.x + px.width * 0.5f, px.y + px.height * 0.5f}, screen);
}

// With an argument, bindsTo decides on the pair; without one, a binding of that handler counts
// whatever argument it carries.
bool bindsHandler(const engine::BoundEventList& events, const std::string& handler,
                  const std::optional<std::string>& arg) {
  if (arg) return events.bindsTo(handler, &*arg);
  for (const engine::EventBinding& b : events.bindings)
    if (b.handler == handler) return true;
  return false;
}

// Walks the buttons in scene order and presses the first one that is bound, active, interactable
// and uncovered. The first button to fail each of the last three tests is remembered on the way,
// for the error when nothing can be pressed.
std::string clickCommand(Driver& d, const std::string& rest) {
  Split s = splitWord(trim(rest));
  if (s.word.empty()) return Driver::error("click needs a handler name");
  if (!d.engine().scene()) return Driver::error("no scene loaded");
  std::string handler(s.word);
  std::optional<std::string> arg;
  if (!s.rest.empty()) arg = std::string(s.rest);
  std::string shown = handler + (arg ? " " + *arg : "");

  engine::Button* inactive = nullptr;
  engine::Button* notInteractable = nullptr;
  engine::Button* covered = nullptr;
  engine::SceneObject* cover = nullptr;
  engine::Button* press = nullptr;
  const glm::vec2 screen(d.engine().screen().width, d.engine().screen().height);
  for (engine::SceneObject* o : d.sceneObjects()) {
    for (engine::Button* b : o->getComponents<engine::Button>()) {
      if (!bindsHandler(b->onClick, handler, arg)) continue;
      if (!o->activeInHierarchy()) {
        if (!inactive) inactive = b;
      } else if (!b->interactable) {
        if (!notInteractable) notInteractable = b;
      } else if (engine::SceneObject* c = coverOfCentre(*d.engine().scene(), *b, screen)) {
        // Pressed where a finger would: the widget drawn over its centre takes the press.
        if (!covered) covered = b, cover = c;
      } else {
        press = b;
        break;
      }
    }
    // The break above leaves only the inner loop.
    if (press) break;
  }
  // Reasons start with the button that came closest to a press: covered, then not interactable,
  // then inactive. With one covered and one inactive button, the answer names the covered one and
  // its cover.
  if (!press) {
    if (covered)
      return Driver::error("the button bound to " + shown + " (" + covered->object().path() +
                           ") is covered by " + cover->path());
    if (notInteractable)
      return Driver::error("the button bound to " + shown + " (" +
                           notInteractable->object().path() + ") is not interactable");
    if (inactive)
      return Driver::error("the button bound to " + shown + " (" + inactive->object().path() +
                           ") is inactive");
    return Driver::error("no button bound to " + shown);
  }
  // A handler may switch scenes, so nothing found above is used once this returns.
  return runGameCode(d.engine(), [&] {
    return press->click() ? kOk : Driver::error("the button refused the click");
  });
}

// "CLASS.REST" or "CLASS#N.REST".
bool splitClass(const std::string& ref, std::string& cls, std::string& member) {
  // The first dot splits, so "Car#2.wheels[0].size" gives "Car#2" and "wheels[0].size". A missing
  // dot, an empty class or an empty member is refused, and then cls and member stay as they were.
  size_t dot = ref.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == ref.size()) return false;
  cls = ref.substr(0, dot);
  member = ref.substr(dot + 1);
  return true;
}

std::string callCommand(Driver& d, const std::string& rest) {
  Split s = splitWord(trim(rest));
  std::string cls, handler;
  if (!splitClass(std::string(s.word), cls, handler))
    return Driver::error("call needs CLASS.HANDLER");
  std::string why;
  engine::Component* target = d.findScript(cls, why);
  if (!target) return Driver::error(why);
  std::optional<std::string> arg;
  if (!s.rest.empty()) arg = std::string(s.rest);
  return runGameCode(d.engine(), [&] {
    // invoke hands back its failure as text, empty for success; an exception out of the handler
    // takes runGameCode's path instead.
    std::string err = engine::Registry::get().invoke(*target, handler, arg ? &*arg : nullptr);
    return err.empty() ? kOk : Driver::error(err);
  });
}

// Resolves "CLASS.FIELD..." to a value of the chosen script.
std::optional<FieldValue> fieldOf(Driver& d, const std::string& command, const std::string& rest,
                                  std::string& why) {
  std::string ref(trim(rest)), cls, path;
  if (!splitClass(ref, cls, path)) {
    why = command + " needs CLASS.FIELD";
    return std::nullopt;
  }
  // findScript fills `why` itself on failure, and resolveField is given it for the same purpose,
  // so callers can print it as it is.
  engine::Component* target = d.findScript(cls, why);
  if (!target) return std::nullopt;
  return resolveField(*target, path, why);
}

std::string fieldCommand(Driver& d, const std::string& rest) {
  std::string why;
  std::optional<FieldValue> v = fieldOf(d, "field", rest, why);
  return v ? describeValue(*v) : Driver::error(why);
}

std::string activeCommand(Driver& d, const std::string& rest) {
  std::string why;
  std::optional<FieldValue> v = fieldOf(d, "active", rest, why);
  if (!v) return Driver::error(why);
  bool isReference = false;
  engine::SceneObject* o = referencedObject(*v, isReference);
  std::string shown(trim(rest));
  // isReference has to be looked at first: a null `o` goes with both a plain value and an empty
  // reference.
  if (!isReference) return Driver::error(shown + " is not an object or component");
  if (!o) return Driver::error(shown + " is none");
  return o->activeInHierarchy() ? "true" : "false";
}

std::string getCommand(Driver& d, const std::string& rest, bool text) {
  std::string key(trim(rest));
  const char* name = text ? "gets" : "get";
  if (key.empty()) return Driver::error(std::string(name) + " needs a key");
  // Blanks at the ends are dropped, but one inside means two words; set and sets take a single
  // word as the key too.
  if (key.find_first_of(" \t") != std::string::npos)
    return Driver::error(std::string(name) + " takes one key");
  engine::SaveStore& store = d.engine().store();
  return text ? store.getString(key) : std::to_string(store.getInt(key));
}

std::string setCommand(Driver& d, const std::string& rest) {
  Split s = splitWord(trim(rest));
  if (s.word.empty()) return Driver::error("set needs KEY N");
  std::optional<int32_t> n = parseInt32(s.rest);
  if (!n) {
    return Driver::error("set " + std::string(s.word) +
                         " needs a whole number from -2147483648 to 2147483647");
  }
  d.engine().store().setInt(std::string(s.word), *n);
  return kOk;
}

std::string setsCommand(Driver& d, const std::string& rest) {
  // The text is the rest of the line exactly, spaces included; no text stores "".
  size_t start = rest.find_first_not_of(" \t");
  if (start == std::string::npos) return Driver::error("sets needs KEY TEXT");
  Split s = splitWord(std::string_view(rest).substr(start));
  d.engine().store().setString(std::string(s.word), std::string(s.rest));
  return kOk;
}

// Keeps an empty list from giving an empty answer line: no sounds reads as "none".
std::string listOrNone(const std::vector<std::string>& items, const std::string& separator) {
  return items.empty() ? "none" : join(items, separator);
}

std::string treeCommand(Driver& d, const std::string& rest) {
  engine::Scene* scene = d.engine().scene();
  if (!scene) return Driver::error("no scene loaded");
  std::vector<std::string> paths;
  auto add = [&](engine::SceneObject& o) {
    // An inactive object hides its whole subtree; visit still walks it, so check each.
    if (o.activeInHierarchy()) paths.push_back(o.path());
  };
  // Without a name the roots are listed along with what is under them. A named object isn't listed
  // itself, only its children and their subtrees; `rest` is looked up untrimmed.
  if (rest.empty()) {
    for (engine::SceneObject* r : scene->roots()) r->visit(add);
  } else {
    engine::SceneObject* top = scene->find(rest);
    if (!top) return Driver::error("no object " + rest);
    for (engine::SceneObject* c : top->children()) c->visit(add);
  }
  return listOrNone(paths, " ");
}

}  // namespace

// Runs game code the way the engine does (deferred starts and scene switches once it returns),
// but reports a thrown exception as this command's error as well as on the log.
std::string runGameCode(Engine& engine, const std::function<std::string()>& fn) {
  // Filled by the lambda and returned after dispatch, so this counts on dispatch running the
  // function before it returns. Exceptions are caught inside the lambda, which keeps them from
  // passing through the engine.
  std::string result;
  engine.dispatch([&] {
    try {
      result = fn();
    } catch (const std::exception& e) {
      engine.log().write(std::string("error: ") + e.what());
      result = Driver::error(std::string("the game threw: ") + e.what());
    } catch (...) {
      engine.log().write("error: unknown exception");
      result = Driver::error("the game threw an unknown exception");
    }
  });
  return result;
}

void Driver::addBuiltinCommands() {
  addCommand("frames", framesCommand);
  addCommand("seconds", secondsCommand);
  addCommand("scene", [](Driver& d, const std::string& rest) {
    return noArgument("scene", rest, [&] {
      engine::Scene* s = d.engine().scene();
      return s ? s->name() : error("no scene loaded");
    });
  });
  addCommand("load", loadCommand);
  addCommand("click", clickCommand);
  addCommand("call", callCommand);
  addCommand("get", [](Driver& d, const std::string& rest) { return getCommand(d, rest, false); });
  addCommand("gets", [](Driver& d, const std::string& rest) { return getCommand(d, rest, true); });
  addCommand("set", setCommand);
  addCommand("sets", setsCommand);
  addCommand("field", fieldCommand);
  addCommand("active", activeCommand);
  addCommand("timescale", [](Driver& d, const std::string& rest) {
    return noArgument("timescale", rest, [&] { return formatFloat(d.engine().time().timeScale); });
  });
  addCommand("sounds", [](Driver& d, const std::string& rest) {
    return noArgument("sounds", rest,
                      [&] { return listOrNone(d.engine().audio().takePlayed(), " "); });
  });
  addCommand("log", [](Driver& d, const std::string& rest) {
    return noArgument("log", rest, [&] { return listOrNone(d.engine().log().take(), " | "); });
  });
  addCommand("tree", treeCommand);
  // Only answers; Driver::dispatch sees the "ok" and sets the flag that finished reads.
  addCommand("quit", [](Driver&, const std::string& rest) {
    return noArgument("quit", rest, [] { return kOk; });
  });
}

}  // namespace app
