// The driver's input and life-cycle commands. Each builds the SDL event a thumb, a key or the
// phone would send and hands it to the input router, so a script goes the path a player goes.
#include <SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/driver_text.h"
#include "engine/engine.h"
#include "platform/input.h"

namespace app {

namespace {

const std::string kOk = "ok";
// The driver's keys are one more keyboard: sources of their own, clear of scancodes and fingers.
constexpr int kDriverKeySource = -100;

const std::pair<const char*, engine::Key> kKeys[] = {{"escape", engine::Key::Escape},
                                                     {"forward", engine::Key::Forward},
                                                     {"backward", engine::Key::Backward},
                                                     {"left", engine::Key::Left},
                                                     {"right", engine::Key::Right},
                                                     {"jump", engine::Key::Jump},
                                                     {"fire", engine::Key::Fire},
                                                     {"use", engine::Key::Use},
                                                     {"reload", engine::Key::Reload},
                                                     {"switch", engine::Key::Switch},
                                                     {"run", engine::Key::Run},
                                                     {"heal", engine::Key::Heal},
                                                     {"aim", engine::Key::Aim}};

std::string keyCommand(Driver& d, const std::string& rest) {
  Split s = splitWord(trim(rest));
  std::string state(trim(s.rest));
  if (state != "down" && state != "up") return Driver::error("key needs NAME down|up");
  for (const auto& [name, key] : kKeys) {
    if (s.word != name) continue;
    int source = kDriverKeySource - static_cast<int>(key);
    const auto held = key;  // clang 14 cannot capture a structured binding
    return runGameCode(d.engine(), [&] {
      d.input().setKey(source, held, state == "down");
      return kOk;
    });
  }
  return Driver::error("unknown key " + std::string(s.word));
}

// "X Y" as fractions of the screen from its top left, or a control's name for its centre.
bool touchPoint(Driver& d, const std::vector<std::string>& args, float& x, float& y,
                std::string& why) {
  if (args.size() == 1) {
    const engine::TouchControl* c = d.engine().input().touchControl(args[0]);
    if (!c) {
      why = "no touch control " + args[0] + " on the screen";
      return false;
    }
    const engine::Screen& screen = d.engine().screen();
    glm::vec2 centre = c->centre();
    x = centre.x / static_cast<float>(screen.width);
    y = 1.f - centre.y / static_cast<float>(screen.height);
    return true;
  }
  std::optional<double> fx = parseNumber(args[0]), fy = parseNumber(args[1]);
  if (!fx || !fy || *fx < 0 || *fx > 1 || *fy < 0 || *fy > 1) {
    why = "touch needs X and Y as fractions of the screen from 0 to 1";
    return false;
  }
  x = static_cast<float>(*fx);
  y = static_cast<float>(*fy);
  return true;
}

std::string touchCommand(Driver& d, const std::string& rest) {
  const std::string usage = "touch needs down|move|up ID X Y (or a control name for X Y)";
  std::vector<std::string> args;
  for (std::string_view r = trim(rest); !r.empty();) {
    Split s = splitWord(r);
    args.emplace_back(s.word);
    r = trim(s.rest);
  }
  if (args.size() < 3 || args.size() > 4) return Driver::error(usage);
  Uint32 type = args[0] == "down"   ? SDL_FINGERDOWN
                : args[0] == "move" ? SDL_FINGERMOTION
                : args[0] == "up"   ? SDL_FINGERUP
                                    : 0;
  std::optional<int32_t> id = parseInt32(args[1]);
  if (!type || !id || *id < 0) return Driver::error(usage);
  if (!d.engine().scene()) return Driver::error("no scene loaded");
  float x = 0, y = 0;
  std::string why;
  // A finger lifts wherever it is, whatever the screen shows now (a control that went with the
  // HUD included).
  std::optional<glm::vec2> place = d.input().fingerPlace(*id);
  if (type == SDL_FINGERUP && args.size() == 3 && place &&
      !d.engine().input().touchControl(args[2])) {
    x = place->x;
    y = place->y;
  } else if (!touchPoint(d, {args.begin() + 2, args.end()}, x, y, why)) {
    return Driver::error(why);
  }
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = *id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  e.tfinger.pressure = type == SDL_FINGERUP ? 0.f : 1.f;
  return runGameCode(d.engine(), [&] {
    d.input().handle(e);
    return kOk;
  });
}

std::string appEvent(Driver& d, const std::string& command, const std::string& rest,
                     std::initializer_list<Uint32> types) {
  if (!trim(rest).empty()) return Driver::error(command + " takes no argument");
  return runGameCode(d.engine(), [&] {
    d.input().raiseAppEvents(types);
    return kOk;
  });
}

// The screen's edges that a notch or rounded corners cover, as a phone reports them.
std::string safeAreaCommand(Driver& d, const std::string& rest) {
  float v[4] = {};
  std::string_view r = trim(rest);
  for (float& f : v) {
    Split s = splitWord(r);
    std::optional<double> n = parseNumber(s.word);
    if (!n || *n < 0 || *n > 100000)
      return Driver::error("safearea needs LEFT TOP RIGHT BOTTOM in pixels, 0 or more");
    f = static_cast<float>(*n);
    r = trim(s.rest);
  }
  if (!r.empty()) return Driver::error("safearea needs LEFT TOP RIGHT BOTTOM in pixels, 0 or more");
  d.engine().input().safeArea = {v[0], v[2], v[1], v[3]};
  return kOk;
}

}  // namespace

void registerInputCommands(Driver& driver) {
  driver.addCommand("safearea", safeAreaCommand);
  driver.addCommand("key", keyCommand);
  driver.addCommand("touch", touchCommand);
  driver.addCommand("background", [](Driver& d, const std::string& rest) {
    return appEvent(d, "background", rest,
                    {SDL_APP_WILLENTERBACKGROUND, SDL_APP_DIDENTERBACKGROUND});
  });
  driver.addCommand("foreground", [](Driver& d, const std::string& rest) {
    return appEvent(d, "foreground", rest,
                    {SDL_APP_WILLENTERFOREGROUND, SDL_APP_DIDENTERFOREGROUND});
  });
  // The window replaces it with one that writes the last frame.
  driver.addCommand("screenshot", [](Driver&, const std::string&) {
    return Driver::error("screenshot needs the window (run without --headless)");
  });
}

}  // namespace app
