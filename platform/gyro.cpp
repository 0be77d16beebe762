#include "platform/gyro.h"

#include <cmath>
#include <utility>

namespace platform {

glm::vec2 gyroTurn(const float rates[3], SDL_DisplayOrientation orientation, bool fromPad) {
  float x = rates[0], y = rates[1];
  if (!std::isfinite(x) || !std::isfinite(y)) return glm::vec2(0.f);
  // A counter-clockwise turn about the screen's up axis turns the view left; one about its right
  // axis tilts the top away, so the view looks up.
  if (fromPad) return {-y, x};
  switch (orientation) {
    case SDL_ORIENTATION_PORTRAIT:
      return {-y, x};
    case SDL_ORIENTATION_PORTRAIT_FLIPPED:
      return {y, -x};
    case SDL_ORIENTATION_LANDSCAPE_FLIPPED:
      // The left side up: the screen's up is the device's -x, its right the device's +y.
      return {x, y};
    case SDL_ORIENTATION_LANDSCAPE:
    default:
      // The right side up: the screen's up is the device's +x, its right the device's -y.
      return {-x, -y};
  }
}

GyroSensor::GyroSensor(std::function<void(const std::string&)> report) {
  initialised_ = SDL_InitSubSystem(SDL_INIT_SENSOR) == 0;
  if (!initialised_) return;
  for (int i = 0; i < SDL_NumSensors(); ++i) {
    if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_GYRO) continue;
    sensor_ = SDL_SensorOpen(i);
    if (sensor_) {
      id_ = SDL_SensorGetInstanceID(sensor_);
      return;
    }
    if (report) report(std::string("the gyroscope could not be opened: ") + SDL_GetError());
  }
}

GyroSensor::~GyroSensor() {
  if (sensor_) SDL_SensorClose(sensor_);
  if (initialised_) SDL_QuitSubSystem(SDL_INIT_SENSOR);
}

}  // namespace platform
