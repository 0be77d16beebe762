// The gyroscope as a look input: the phone's own (SDL's sensor API) and a game controller's. SDL
// gives the rates about the device's axes in its natural (portrait) orientation and does not turn
// them with the screen, so a landscape phone's rates are turned into the screen's before they
// look around.
#pragma once

#include <SDL.h>

#include <functional>
#include <glm/glm.hpp>
#include <string>

namespace platform {

// A gyroscope reading (radians a second about the device's x, y, z) as the screen's turn: x turns
// the view right, y looks up. A pad is held like a portrait phone, whatever the screen does; an
// unknown orientation counts as landscape, the way the game runs.
glm::vec2 gyroTurn(const float rates[3], SDL_DisplayOrientation orientation, bool fromPad);

// The phone's gyroscope, opened when there is one.
class GyroSensor {
 public:
  explicit GyroSensor(std::function<void(const std::string&)> report);
  ~GyroSensor();
  GyroSensor(const GyroSensor&) = delete;
  GyroSensor& operator=(const GyroSensor&) = delete;

  bool present() const { return sensor_ != nullptr; }
  SDL_SensorID id() const { return id_; }

 private:
  bool initialised_ = false;
  SDL_Sensor* sensor_ = nullptr;
  SDL_SensorID id_ = -1;
};

}  // namespace platform
