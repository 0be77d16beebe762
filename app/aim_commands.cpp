// The driver's gyroscope and vibration commands: `sensor gyro X Y Z` builds the SDL sensor event
// the phone's gyroscope would send (radians a second about the device's axes) and hands it to the
// input router; `haptics` lists the vibrations the game asked for since the last call.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/driver.h"
#include "app/driver_text.h"
#include "engine/engine.h"
#include "platform/input.h"

namespace app {

namespace {

constexpr SDL_SensorID kDriverGyro = 0;

std::string sensorCommand(Driver& d, const std::string& rest) {
  const std::string usage = "sensor needs gyro X Y Z (radians a second)";
  Split s = splitWord(trim(rest));
  if (s.word != "gyro") return Driver::error(usage);
  float rates[3] = {};
  std::string_view r = trim(s.rest);
  for (float& v : rates) {
    Split n = splitWord(r);
    std::optional<double> x = parseNumber(n.word);
    // Beyond this no hand turns a phone; it also keeps the degrees finite.
    if (!x || !std::isfinite(*x) || std::fabs(*x) > 100) return Driver::error(usage);
    v = static_cast<float>(*x);
    r = trim(n.rest);
  }
  if (!r.empty()) return Driver::error(usage);
  SDL_Event e{};
  e.type = SDL_SENSORUPDATE;
  e.sensor.which = kDriverGyro;
  for (int i = 0; i < 3; ++i) e.sensor.data[i] = rates[i];
  return runGameCode(d.engine(), [&] {
    d.input().setGyroSensor(kDriverGyro);
    d.input().handle(e);
    return std::string("ok");
  });
}

std::string hapticsCommand(Driver& d, const std::string& rest) {
  if (!trim(rest).empty()) return Driver::error("haptics takes no argument");
  std::vector<engine::HapticPulse> pulses = std::exchange(d.engine().app().pulses, {});
  if (pulses.empty()) return "none";
  std::vector<std::string> parts;
  for (const engine::HapticPulse& p : pulses) {
    char strength[16];
    std::snprintf(strength, sizeof strength, "%.2f", static_cast<double>(p.strength));
    std::string steps;
    for (int ms : p.steps) steps += (steps.empty() ? "" : "+") + std::to_string(ms);
    parts.push_back(p.kind + " " + strength + " " + steps + "ms");
  }
  return join(parts, " | ");
}

}  // namespace

void registerAimCommands(Driver& driver) {
  driver.addCommand("sensor", sensorCommand);
  driver.addCommand("haptics", hapticsCommand);
}

}  // namespace app
