#include "missions/car_drive_script.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/physics_vehicle.h"
#include "engine/reflection.h"
#include "engine/scene_object.h"
#include "maths/portable_math.h"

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
  // The wheel turns over a moment, not at once, and returns faster than it turns.
  const float turn = steerWanted();
  const bool returning = std::abs(turn) < std::abs(steerNow_) || turn * steerNow_ < 0.f;
  const float rate = std::max(0.f, returning ? steerReturnSpeed : steerSpeed);
  const float step = rate * static_cast<float>(time().deltaTime);
  float next = steerNow_ + std::clamp(turn - steerNow_, -step, step);
  // Through the centre in two frames at least: the return speed takes it to the middle first.
  if (next * steerNow_ < 0.f) next = 0.f;
  steerNow_ = next;
  vehicle->steer = steerNow_ * std::abs(steerNow_) * steerLimit(speed);
}

float CarDriveScript::steerLimit(float speed) const {
  if (!vehicle || !std::isfinite(speed)) return 1.f;
  const float lock =
      glm::radians(std::isfinite(vehicle->maxSteerAngle) ? vehicle->maxSteerAngle : 0.f);
  const float pull = std::isfinite(cornering) ? cornering : 0.f;
  if (lock <= 0.f || pull <= 0.f) return 1.f;
  // The wheelbase: from the front pair to the rest, along the car.
  float base = 2.5f;
  const auto& w = vehicle->wheels;
  if (w.size() >= 3 && w[0] && w[1]) {
    float front = (w[0]->transform.localPosition().z + w[1]->transform.localPosition().z) / 2.f;
    float rear = 0.f;
    int n = 0;
    for (size_t i = 2; i < w.size(); ++i)
      if (w[i]) rear += w[i]->transform.localPosition().z, ++n;
    if (n > 0 && std::abs(front - rear / n) > 0.5f) base = std::abs(front - rear / n);
  }
  // A wheel turned by a on a car of wheelbase L at speed v pulls sideways by about v^2 tan(a) / L.
  const float v2 = speed * speed;
  if (v2 < 1e-3f) return 1.f;
  return std::min(1.f, maths::atan(base * pull / v2) / lock);
}

void reflect(engine::ClassBuilder<CarDriveScript>& c) {
  c.field("vehicle", &CarDriveScript::vehicle)
      .field("maxSpeed", &CarDriveScript::maxSpeed)
      .field("reverseFactor", &CarDriveScript::reverseFactor)
      .field("steerSpeed", &CarDriveScript::steerSpeed)
      .field("idleBrake", &CarDriveScript::idleBrake)
      .field("steerReturnSpeed", &CarDriveScript::steerReturnSpeed)
      .field("cornering", &CarDriveScript::cornering)
      .field("heldThrottle", &CarDriveScript::heldThrottle)
      .field("heldSteer", &CarDriveScript::heldSteer);
}

}  // namespace missions
