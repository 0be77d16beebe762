// The game's vibrations on the device: SDL's haptic device (on a phone, its vibrator) and the
// rumble of every open game controller. A pattern's buzzing steps are started one by one as the
// frames pass; with neither device nothing happens.
#pragma once

#include <SDL.h>

#include <chrono>
#include <functional>
#include <string>

#include "engine/services.h"

namespace platform {

class Gamepads;

class HapticPlayer {
 public:
  HapticPlayer(Gamepads& pads, std::function<void(const std::string&)> report);
  ~HapticPlayer();
  HapticPlayer(const HapticPlayer&) = delete;
  HapticPlayer& operator=(const HapticPlayer&) = delete;

  // Starts the pulse, cutting short one still playing.
  void play(const engine::HapticPulse& pulse);
  // Once a frame: starts the pattern's next buzz when its time has come.
  void update();

 private:
  void buzz(float strength, int ms);

  Gamepads& pads_;
  bool initialised_ = false;
  SDL_Haptic* haptic_ = nullptr;
  engine::HapticPulse playing_;
  size_t step_ = 0;  // the step to start next
  std::chrono::steady_clock::time_point due_{};
};

}  // namespace platform
