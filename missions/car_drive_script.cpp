#include "missions/car_drive_script.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/physics_vehicle.h"

namespace missions {

namespace {
constexpr float kRollingSpeed = 0.5f;  // m/s: below this a car counts as standing

float unit(float v) {
  return std::isfinite(v) ? std::clamp(v, -1.f, 1.f) : 0.f;
}
}  // namespace

CarDriveScript* CarDriveScript::instance = nullptr;

CarDriveScript::~CarDriveScript() {
  if (instance == this) instance = nullptr;
}

void CarDriveScript::OnEnable() {
  instance = this;
}

void CarDriveScript::OnDisable() {
  if (instance == this) instance = nullptr;
  pedalThrottle = pedalSteer = 0.f;
}

float CarDriveScript::throttleWanted() const {
  const engine::Input& in = engine().input();
  float keys = (in.getKey(engine::Key::Forward) ? 1.f : 0.f) -
               (in.getKey(engine::Key::Backward) ? 1.f : 0.f);
  return unit(keys + unit(pedalThrottle) + unit(heldThrottle));
}

float CarDriveScript::steerWanted() const {
  const engine::Input& in = engine().input();
  float keys =
      (in.getKey(engine::Key::Right) ? 1.f : 0.f) - (in.getKey(engine::Key::Left) ? 1.f : 0.f);
  return unit(keys + unit(pedalSteer) + unit(heldSteer));
}

void CarDriveScript::Update() {
  if (!vehicle) return;
  const float want = throttleWanted();
  const float speed = vehicle->forwardSpeed();
  float throttle = 0.f, brake = 0.f;
  if (want > 0.f) {
    if (speed < -kRollingSpeed)
      brake = want;
    else if (speed < maxSpeed)
      throttle = want;
  } else if (want < 0.f) {
    if (speed > kRollingSpeed)
      brake = -want;
    else if (speed > -maxSpeed * reverseFactor)
      throttle = want * reverseFactor;
  } else if (vehicle->maxBrakeForce > 0.f) {
    brake = std::clamp(idleBrake / vehicle->maxBrakeForce, 0.f, 1.f);
  }
  vehicle->throttle = throttle;
  vehicle->brake = brake;
  // The wheel turns over a moment, not at once, so a tap of a key is a small correction.
  const float step = std::max(0.f, steerSpeed) * static_cast<float>(time().deltaTime);
  steerNow_ += std::clamp(steerWanted() - steerNow_, -step, step);
  const float falloff = std::isfinite(steerFalloff) ? std::max(steerFalloff, 0.f) : 0.f;
  const float scale = falloff > 0.f ? falloff / (falloff + std::abs(speed)) : 1.f;
  vehicle->steer = steerNow_ * scale;
}

}  // namespace missions
