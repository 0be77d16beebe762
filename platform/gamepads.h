// The game controllers SDL finds: opened as they come, closed as they go, so that their events
// reach the input router.
#pragma once

#include <SDL.h>

#include <functional>
#include <map>
#include <string>

namespace platform {

class Gamepads {
 public:
  explicit Gamepads(std::function<void(const std::string&)> report);
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // A device event (SDL_CONTROLLERDEVICEADDED / REMOVED) from the router.
  void handle(const SDL_Event& e);
  size_t open() const { return pads_.size(); }
  // Rumbles every open pad (both motors) at 0..1 for `ms` milliseconds.
  void rumble(float strength, int ms);
  // An open pad has a gyroscope, switched on: its readings come as SDL_CONTROLLERSENSORUPDATE.
  bool gyro() const { return gyros_ > 0; }

 private:
  std::function<void(const std::string&)> report_;
  bool initialised_ = false;
  std::map<SDL_JoystickID, SDL_GameController*> pads_;
  int gyros_ = 0;
};

}  // namespace platform
