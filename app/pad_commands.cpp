// The driver's game-controller commands. Each builds the SDL controller event a pad would send and
// hands it to the input router, so a script goes the path a pad goes.
#include <SDL.h>

#include <cmath>
#include <string>

#include "app/driver.h"
#include "app/driver_text.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "platform/input.h"

namespace app {

namespace {

// A std::string rather than a literal, so the lambdas below deduce std::string as their return
// type.
const std::string kOk = "ok";
constexpr SDL_JoystickID kDriverPad = 0;

// Checks the state and then the name before building an event, so a refused command sends nothing
// to the router. "down" sends no matching "up"; the script has to send that itself.
std::string padButton(Driver& d, std::string_view rest) {
  Split s = splitWord(trim(rest));
  std::string state(trim(s.rest));
  if (state != "down" && state != "up") return Driver::error("pad button needs NAME down|up");
  std::optional<SDL_GameControllerButton> b = platform::padButtonNamed(std::string(s.word));
  if (!b) return Driver::error("unknown pad button " + std::string(s.word));
  SDL_Event e{};
  // The event type and the `state` field both say whether the button is down, so they are set from
  // the same word and must agree.
  e.type = state == "down" ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.which = kDriverPad;
  e.cbutton.button = static_cast<Uint8>(*b);
  e.cbutton.state = state == "down" ? SDL_PRESSED : SDL_RELEASED;
  return runGameCode(d.engine(), [&] {
    d.input().handle(e);
    return kOk;
  });
}

std::string padAxis(Driver& d, std::string_view rest) {
  Split s = splitWord(trim(rest));
  std::optional<SDL_GameControllerAxis> a = platform::padAxisNamed(std::string(s.word));
  if (!a) return Driver::error("unknown pad axis " + std::string(s.word));
  std::optional<double> v = parseNumber(trim(s.rest));
  // A NaN is neither below -1 nor above 1, so without isfinite it would pass and reach lround,
  // which has no defined result for it.
  if (!v || !std::isfinite(*v) || *v < -1 || *v > 1)
    return Driver::error("pad axis needs NAME VALUE, the value from -1 to 1");
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.which = kDriverPad;
  e.caxis.axis = static_cast<Uint8>(*a);
  // Scaling by 32767 keeps both ends within 16 bits: 1 gives 32767 and -1 gives -32767, while
  // 32768 would not fit at the top. 0.5 gives 16383.5, rounded to 16384.
  e.caxis.value = static_cast<Sint16>(std::lround(*v * 32767.0));
  return runGameCode(d.engine(), [&] {
    d.input().handle(e);
    return kOk;
  });
}

std::string padCommand(Driver& d, const std::string& rest) {
  Split s = splitWord(trim(rest));
  if (s.word == "button") return padButton(d, s.rest);
  if (s.word == "axis") return padAxis(d, s.rest);
  // Only reads the focus and sends no event. Extra words after "focus" fail this test and fall
  // through to the usage error.
  if (s.word == "focus" && trim(s.rest).empty()) {
    engine::Button* b = d.input().pad().focused();
    return b ? b->object().path() : std::string("none");
  }
  return Driver::error("pad needs button NAME down|up, axis NAME VALUE or focus");
}

}  // namespace

void registerPadCommands(Driver& driver) {
  driver.addCommand("pad", padCommand);
}

}  // namespace app
