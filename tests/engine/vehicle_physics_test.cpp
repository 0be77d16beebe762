// The raycast vehicle on its own: a chassis box on four wheels standing on a floor, driven by its
// throttle, brake and steer through Bullet's vehicle model and the engine's frame loop.
#include "engine/physics_vehicle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/scene.h"

namespace {

using engine::Collider;
using engine::RaycastVehicle;
using engine::RigidBody;
using engine::Scene;
using engine::SceneObject;

// Drives a car over a flat floor and checks its speed, position, heading and wheel poses. The
// fixture builds the scene and lets the car settle; the tests then set throttle, brake or steer,
// run frames and measure. The car and vehicle pointers belong to the scene built last: each load
// of scene "T" sets them again.
class VehiclePhysics : public ::testing::Test {
 protected:
  VehiclePhysics() {
    engine::registerPhysicsTypes();
    eng.addSystem(&phys);
    eng.registerScene("T", [this](Scene& s, std::string&) {
      SceneObject& floor = s.createObject("Floor");
      floor.transform.setLocalPosition({0, -0.5f, 0});
      floor.addComponent<Collider>().setSize({400, 1, 400});  // top at 0
      car = &s.createObject("Car");
      car->transform.setLocalPosition({0, 1, 0});
      car->addComponent<Collider>().setSize({1.8f, 0.5f, 4.f});
      car->addComponent<RigidBody>().setMass(800);
      vehicle = &car->addComponent<RaycastVehicle>();
      const char* names[] = {"FL", "FR", "RL", "RR"};
      const glm::vec2 at[] = {{-1, 1.3f}, {1, 1.3f}, {-1, -1.3f}, {1, -1.3f}};
      // The order matters: the tests take index 0 as a front wheel and index 2 as a rear one.
      // Positions are relative to the car, the wheels' parent.
      for (int i = 0; i < 4; ++i) {
        SceneObject& w = s.createObject(names[i], car);
        w.transform.setLocalPosition({at[i].x, -0.25f, at[i].y});
        vehicle->wheels.push_back(&w);
      }
      return true;
    });
    // A constructor cannot use ASSERT_TRUE, which returns from the function, so a failed load is
    // only recorded here.
    EXPECT_TRUE(eng.loadScene("T"));
    eng.runFrames(90);  // settles on its springs
  }

  // Angle in radians from atan2, so it wraps at half a turn: a car 200 degrees to the right would
  // read as -160.
  float heading() const {
    glm::vec3 f = car->transform.forward();
    return std::atan2(f.x, f.z);  // 0 along +Z, positive towards +X (right)
  }

  // Declared before phys, which is constructed from it: members are built in this order and
  // destroyed in reverse.
  engine::Engine eng;
  engine::PhysicsSystem phys{eng};
  SceneObject* car = nullptr;
  RaycastVehicle* vehicle = nullptr;
};

TEST_F(VehiclePhysics, StandsOnItsFourWheels) {
  EXPECT_TRUE(vehicle->built());
  EXPECT_EQ(vehicle->wheelsOnGround(), 4);
  EXPECT_NEAR(vehicle->forwardSpeed(), 0.f, 0.05f);
  // Resting on the springs: above the floor by less than wheel plus suspension.
  EXPECT_GT(car->transform.position().y, 0.4f);
  EXPECT_LT(car->transform.position().y, 1.f);
}

TEST_F(VehiclePhysics, EngineForceDrivesItForwardAndTheBrakesStopIt) {
  const glm::vec3 start = car->transform.position();
  vehicle->throttle = 1.f;
  eng.runFrames(180);
  const float speed = vehicle->forwardSpeed();
  EXPECT_GT(speed, 5.f);
  EXPECT_GT(car->transform.position().z - start.z, 10.f);
  EXPECT_NEAR(car->transform.position().x, start.x, 0.2f);  // straight on

  vehicle->throttle = 0.f;
  vehicle->brake = 1.f;
  eng.runFrames(180);
  EXPECT_NEAR(vehicle->forwardSpeed(), 0.f, 0.1f);
  const float stoppedAt = car->transform.position().z;
  // The brake stays on, so this second run tells a car at rest from one still creeping.
  eng.runFrames(60);
  EXPECT_NEAR(car->transform.position().z, stoppedAt, 0.05f);
}

TEST_F(VehiclePhysics, NegativeThrottleReverses) {
  vehicle->throttle = -1.f;
  eng.runFrames(120);
  EXPECT_LT(vehicle->forwardSpeed(), -3.f);
}

TEST_F(VehiclePhysics, SteeringTurnsTheWayItIsSteered) {
  // Multiplying by the sign lets one check serve both ways: a heading of -0.6 with steer -1
  // becomes 0.6.
  const struct {
    float steer;
    float sign;
  } cases[] = {{1.f, 1.f}, {-1.f, -1.f}};
  for (const auto& c : cases) {
    SCOPED_TRACE("steer " + std::to_string(c.steer));
    // Loading again gives each direction a fresh car, and makes car and vehicle point to the new
    // objects.
    ASSERT_TRUE(eng.loadScene("T"));
    eng.runFrames(90);
    vehicle->throttle = 0.6f;
    vehicle->steer = c.steer;
    eng.runFrames(150);
    EXPECT_GT(heading() * c.sign, 0.5f);  // more than about 30 degrees round
    EXPECT_GT(car->transform.position().x * c.sign, 1.f);
    EXPECT_EQ(vehicle->wheelsOnGround(), 4);  // turned, not rolled over
  }
}

TEST_F(VehiclePhysics, WheelObjectsFollowTheSuspensionAndTheSteering) {
  SceneObject* front = vehicle->wheels[0];
  SceneObject* rear = vehicle->wheels[2];
  vehicle->steer = 1.f;
  eng.runFrames(2);
  // Resting wheels sit where the scene put them, give or take the spring's give.
  EXPECT_NEAR(front->transform.localPosition().x, -1.f, 1e-3f);
  EXPECT_NEAR(front->transform.localPosition().y, -0.25f, 0.15f);
  // The x part of the turned forward axis is the sine of the steering angle, so 0.3 asks for more
  // than about 17 degrees.
  const glm::vec3 frontAhead = front->transform.localRotation() * glm::vec3(0, 0, 1);
  const glm::vec3 rearAhead = rear->transform.localRotation() * glm::vec3(0, 0, 1);
  EXPECT_GT(frontAhead.x, 0.3f);  // turned right by the steer
  EXPECT_NEAR(rearAhead.x, 0.f, 1e-3f);
}

TEST_F(VehiclePhysics, AKinematicChassisIsNotDriven) {
  car->getComponent<RigidBody>()->setKinematic(true);
  const glm::vec3 start = car->transform.position();
  vehicle->throttle = 1.f;
  eng.runFrames(60);
  EXPECT_EQ(car->transform.position(), start);
}

// Deactivation must take the vehicle down at once, with no frame run in between; after
// reactivation, frames are run before it is checked.
TEST_F(VehiclePhysics, SwitchedOffAndOnItIsBuiltAgain) {
  car->setActive(false);
  EXPECT_FALSE(vehicle->built());
  EXPECT_EQ(vehicle->forwardSpeed(), 0.f);
  car->setActive(true);
  eng.runFrames(60);
  ASSERT_TRUE(vehicle->built());
  vehicle->throttle = 1.f;
  eng.runFrames(60);
  EXPECT_GT(vehicle->forwardSpeed(), 2.f);
}

TEST_F(VehiclePhysics, WithoutADynamicBodyItIsNotBuiltAndSaysSo) {
  eng.registerScene("Bare", [](Scene& s, std::string&) {
    s.createObject("Floor").addComponent<Collider>().setSize({40, 1, 40});
    SceneObject& o = s.createObject("NoBody");
    o.addComponent<RaycastVehicle>().throttle = 1.f;
    return true;
  });
  ASSERT_TRUE(eng.loadScene("Bare"));
  eng.runFrames(5);
  auto* v = eng.scene()->find("NoBody")->getComponent<RaycastVehicle>();
  EXPECT_FALSE(v->built());
  bool said = false;
  // Other log lines may be present, so it is enough that one contains the text.
  for (const std::string& l : eng.log().lines())
    said = said || l.find("RaycastVehicle needs a Collider and a dynamic RigidBody") != std::string::npos;
  EXPECT_TRUE(said);
}

}  // namespace
