/*
 * Turns text lines into answers: run reads a line, execute strips and filters it, dispatch picks
 * the registered command and hands it the rest, and the answer comes back as one line. Commands
 * advance the game through step_, which by default runs one engine step and then starts the
 * input's next frame. Quitting is shared state: finished looks at quit_ and at the app's own
 * request, and run asks it before it reads another line.
 */
#include "app/driver.h"

#include <exception>
#include <istream>
#include <ostream>

#include "app/driver_text.h"
#include "app/replay.h"
#include "engine/engine.h"
#include "engine/reflection.h"
#include "platform/input.h"

namespace app {

// A frame length that isn't above zero, NaN included, falls back to 1/60 s, since the seconds
// command divides by it.
Driver::Driver(engine::Engine& engine, double frameSeconds, platform::InputRouter* input)
    : engine_(engine), frameSeconds_(frameSeconds > 0 ? frameSeconds : 1.0 / 60.0) {
  if (!input) {
    ownInput_ = std::make_unique<platform::InputRouter>(engine);
    input = ownInput_.get();
  }
  input_ = input;
  // The lambda keeps `this`, which holds up because the unique_ptr member and the declared
  // destructor leave Driver neither copyable nor movable.
  step_ = [this] {
    if (watcher_) watcher_->beforeStep();
    engine_.step();
    // The look input and one-frame taps belong to the frame just run.
    input_->beginFrame();
    if (watcher_) watcher_->afterStep();
    return frameSeconds_;
  };
  addBuiltinCommands();
  registerFpsCommands(*this);
  registerLinkCommands(*this);
  registerInputCommands(*this);
  registerCarCommands(*this);
  registerPadCommands(*this);
  registerAimCommands(*this);
}

// Defined here, where InputRouter is a complete type, as the unique_ptr to it needs.
Driver::~Driver() = default;

void Driver::setFrameStep(std::function<double()> step, bool fixed) {
  // The default step's watcher calls and beginFrame go away with it.
  step_ = std::move(step);
  fixed_ = fixed;
}

void Driver::addCommand(const std::string& word, Command fn) {
  commands_[word] = std::move(fn);
}

bool Driver::finished() const {
  return quit_ || engine_.app().quitRequested;
}

std::optional<std::string> Driver::execute(const std::string& raw) {
  std::string_view line = raw;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // a script saved with CRLF
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos || line[start] == '#') return std::nullopt;
  std::string result;
  try {
    result = dispatch(std::string(line.substr(start)));
  } catch (const std::exception& e) {
    // "internal:" sets these apart from exceptions of game code, which runGameCode answers with
    // "the game threw".
    result = error(std::string("internal: ") + e.what());
  } catch (...) {
    result = error("internal: unknown exception");
  }
  return oneLine(std::move(result));
}

std::string Driver::dispatch(const std::string& line) {
  // The longest registered word that starts the line, so "fps kill" wins over "fps".
  const std::pair<const std::string, Command>* best = nullptr;
  for (const auto& entry : commands_) {
    const std::string& w = entry.first;
    if (line.compare(0, w.size(), w) != 0) continue;
    // A blank or the end must follow the word: for "gets k", "get" fits the first three letters
    // but is passed over because an 's' follows.
    if (line.size() > w.size() && line[w.size()] != ' ' && line[w.size()] != '\t') continue;
    if (!best || w.size() > best->first.size()) best = &entry;
  }
  if (!best) {
    Split s = splitWord(line);
    std::string word(s.word);
    // A family of several-word commands ("fps ...") names its second word too.
    std::string prefix = word + " ";
    // The map is sorted, so the first key not below "car " shows whether a command starts with it;
    // if so, "car fly" is reported whole, not as "car".
    auto it = commands_.lower_bound(prefix);
    if (it != commands_.end() && it->first.compare(0, prefix.size(), prefix) == 0 && s.hasRest)
      word += " " + std::string(splitWord(trim(s.rest)).word);
    return error("unknown command " + word);
  }
  std::string rest = line.size() > best->first.size() ? line.substr(best->first.size() + 1) : "";
  std::string out = best->second(*this, rest);
  if (best->first == "quit" && out == "ok") quit_ = true;
  return out;
}

int Driver::run(std::istream& in, std::ostream& out, bool strict) {
  std::string line;
  while (!finished() && std::getline(in, line)) {
    std::optional<std::string> answer = execute(line);
    if (!answer) continue;
    out << *answer << '\n' << std::flush;
    if (!out) return 1;  // nobody reads the answers any more
    if (strict && answer->rfind("error: ", 0) == 0) return 1;
  }
  return 0;
}

std::vector<engine::SceneObject*> Driver::sceneObjects() const {
  std::vector<engine::SceneObject*> out;
  if (engine::Scene* scene = engine_.scene()) {
    scene->forEachObject([&](engine::SceneObject& o) {
      if (!o.destroyed()) out.push_back(&o);
    });
  }
  return out;
}

engine::Component* Driver::findScript(const std::string& classRef, std::string& why) const {
  std::string name = classRef;
  std::optional<int32_t> index;
  if (size_t hash = classRef.find('#'); hash != std::string::npos) {
    name = classRef.substr(0, hash);
    index = parseInt32(std::string_view(classRef).substr(hash + 1));
    if (!index || *index < 1) {
      why = "bad index in " + classRef + " (CLASS#N counts from 1)";
      return nullptr;
    }
  }
  if (name.empty()) {
    why = "no class named";
    return nullptr;
  }
  if (!engine_.scene()) {
    why = "no scene loaded";
    return nullptr;
  }
  if (!engine::Registry::get().find(name)) {
    why = "unknown class " + name;
    return nullptr;
  }
  // The pre-order of sceneObjects gives the #N numbering: of three scripts, #2 is all[1].
  std::vector<engine::Component*> all;
  for (engine::SceneObject* o : sceneObjects())
    for (const auto& c : o->components())
      if (c->className() == name) all.push_back(c.get());
  if (all.empty()) {
    why = "no " + name + " in the scene";
    return nullptr;
  }
  if (index) {
    if (static_cast<size_t>(*index) > all.size()) {
      why = "no " + classRef + " (" + std::to_string(all.size()) + " " + name + " in the scene)";
      return nullptr;
    }
    return all[static_cast<size_t>(*index) - 1];
  }
  // A sole script is returned even when inactive. Among several, exactly one must be active; none
  // or two active is an error that asks for #N.
  if (all.size() == 1) return all.front();
  std::vector<engine::Component*> active;
  for (engine::Component* c : all)
    if (c->enabled && c->object().activeInHierarchy()) active.push_back(c);
  if (active.size() == 1) return active.front();
  why = std::to_string(active.size()) + " of " + std::to_string(all.size()) + " " + name +
        " are active (pick one with " + name + "#N)";
  return nullptr;
}

}  // namespace app
