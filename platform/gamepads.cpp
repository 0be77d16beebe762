/*
 * Keeps one open handle per controller, keyed by instance id, from its added event to its removed
 * event or the destructor. The gyro count follows the same events, and rumble() goes to whatever
 * is open.
 */
#include "platform/gamepads.h"

#include <algorithm>
#include <utility>

namespace platform {

Gamepads::Gamepads(std::function<void(const std::string&)> report) : report_(std::move(report)) {
  // The controllers already there are announced as added at the first poll.
  initialised_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!initialised_ && report_)
    report_(std::string("no game controllers (") + SDL_GetError() + ")");
}

// Pads are closed while the subsystem still runs, and it is quit only if this object's own start
// succeeded, because SDL counts the starts.
Gamepads::~Gamepads() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
  if (initialised_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Gamepads::handle(const SDL_Event& e) {
  if (!initialised_) return;
  if (e.type == SDL_CONTROLLERDEVICEADDED) {
    SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);  // a device index here
    if (!pad) {
      if (report_) report_(std::string("a game controller could not be opened: ") + SDL_GetError());
      return;
    }
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    // SDL counts opens of one device, so the extra open must be undone here: removal closes only
    // once.
    if (pads_.count(id)) {
      SDL_GameControllerClose(pad);  // the same pad announced twice keeps one handle
      return;
    }
    pads_[id] = pad;
    // Only a gyro that was really switched on is counted.
    if (SDL_GameControllerHasSensor(pad, SDL_SENSOR_GYRO) &&
        SDL_GameControllerSetSensorEnabled(pad, SDL_SENSOR_GYRO, SDL_TRUE) == 0)
      ++gyros_;
    const char* name = SDL_GameControllerName(pad);
    if (report_) report_(std::string("game controller: ") + (name ? name : "(no name)"));
  } else if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
    auto it = pads_.find(e.cdevice.which);  // an instance id here
    if (it == pads_.end()) return;
    // The sensor must be asked before the close, which ends the handle.
    if (SDL_GameControllerIsSensorEnabled(it->second, SDL_SENSOR_GYRO)) --gyros_;
    SDL_GameControllerClose(it->second);
    pads_.erase(it);
  }
}

void Gamepads::rumble(float strength, int ms) {
  // Clamping keeps the product within 16 bits: 0.5 gives 32767, and 2 gives 65535 like 1.
  Uint16 power = static_cast<Uint16>(std::clamp(strength, 0.f, 1.f) * 65535.f);
  for (auto& [id, pad] : pads_)
    SDL_GameControllerRumble(pad, power, power, static_cast<Uint32>(std::max(ms, 0)));
}

}  // namespace platform
