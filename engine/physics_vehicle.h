// A car on Bullet's raycast vehicle: the object's Collider and dynamic RigidBody are the chassis,
// and each entry of `wheels` is a wheel hanging from it on a suspension, its contact found by a ray
// cast down. Units: metres, seconds, newtons; angles in degrees.
//
// The wheel objects are the chassis object's children: where the scene puts one is the wheel's
// centre at rest, and the vehicle turns and lifts it as the wheel spins, steers and springs.
// Entries 0 and 1 are the front wheels (they steer), the others the rear wheels (they drive);
// every wheel brakes. The code that drives sets `throttle`, `brake` and `steer`; they hold until
// changed. A kinematic chassis is not driven.
#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/reflection_fwd.h"

namespace engine {

class SceneObject;

class RaycastVehicle : public Component {
 public:
  std::vector<SceneObject*> wheels;
  float wheelRadius = 0.4f;
  float suspensionRestLength = 0.3f;
  float suspensionStiffness = 25.f;
  float suspensionDamping = 3.f;      // relaxation
  float suspensionCompression = 4.f;  // damping while compressed
  float frictionSlip = 2.f;           // tyre grip
  float rollInfluence = 0.1f;         // 0: no roll from cornering forces; 1: full
  float maxEngineForce = 3000.f;      // per driven wheel, at throttle 1
  float maxBrakeForce = 80.f;         // per wheel, at brake 1
  float maxSteerAngle = 30.f;         // degrees, at steer 1

  float throttle = 0.f;  // -1 (full reverse) .. 1 (full forward)
  float brake = 0.f;     // 0 .. 1
  float steer = 0.f;     // -1 (left) .. 1 (right)

  // Speed along the chassis' forward axis, m/s (negative when reversing); 0 off the world.
  float forwardSpeed() const;
  // Wheels that touch the ground after the last step.
  int wheelsOnGround() const;
  // True while Bullet drives it (its chassis is in the world).
  bool built() const;

  RaycastVehicle();
  RaycastVehicle(const RaycastVehicle& o);
  ~RaycastVehicle() override;
  void onActivated() override;
  void onDeactivated() override;

  struct Runtime;  // Bullet objects; never copied
  std::unique_ptr<Runtime> runtime;
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(ClassBuilder<RaycastVehicle>& c);

}  // namespace engine
