// Drives the vehicle it sits on from the player's controls: the keys (Forward / Backward throttle
// and brake, Left / Right steer), the on-screen pedals and wheel, and a held input that the
// automation driver sets. Forward on a car rolling backwards brakes first, and so does Backward
// on one rolling forwards; then it reverses. The active one is reached through `instance`.
#pragma once

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"

namespace engine {
class RaycastVehicle;
}

namespace missions {

class CarDriveScript : public engine::SceneScript {
 public:
  // The drive script of the vehicle switched on last; none while no vehicle is on.
  static CarDriveScript* instance;

  engine::RaycastVehicle* vehicle = nullptr;
  float maxSpeed = 25.f;       // m/s; no engine force beyond it
  float reverseFactor = 0.5f;  // share of the engine force when reversing
  float idleBrake = 2.f;       // rolling resistance with no pedal pressed
  // The wheel eases into a turn (full lock in 0.4 s, and gently near the centre, so a tap is a
  // small correction) and comes back quicker once the key or button is let go.
  float steerSpeed = 2.5f;       // steer travel per second away from the centre
  float steerReturnSpeed = 6.f;  // and back towards it
  // Full lock asks for at most this sideways pull (m/s^2): full lock to park, a few degrees at
  // speed, where more would only make the car slide or spin.
  float cornering = 8.f;

  // Held until changed: the pedals (while pressed) and the driver's `car drive`.
  float pedalThrottle = 0.f, pedalSteer = 0.f;
  float heldThrottle = 0.f, heldSteer = 0.f;

  ~CarDriveScript() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // What the controls ask for now, each -1..1.
  float throttleWanted() const;
  float steerWanted() const;
  // The share of full lock the wheels may turn at this speed (m/s): 1 standing, less the faster.
  float steerLimit(float speed) const;

 private:
  float steerNow_ = 0.f;  // the wheel as turned so far, -1..1
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<CarDriveScript>& c);

}  // namespace missions
