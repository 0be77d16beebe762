// How the player's controls reach the run's car: keys, the on-screen pedals and wheel, and the
// driver's held input, through the drive script onto the raycast vehicle; and the turntable that
// shows the chosen vehicle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/game_registry.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/physics_vehicle.h"
#include "engine/ui.h"
#include "missions/car_drive_script.h"
#include "missions/drive_pedal.h"
#include "missions/run_showroom.h"

namespace missions_test {
namespace {

using engine::Key;
using engine::SceneObject;
using missions::CarDriveScript;
using missions::DrivePedal;

// A box car of mass 800 with four wheels on a flat floor, plus three pedals under one parent
// object. The raw pointers are filled in when SetUp loads the scene and belong to that scene's
// objects.
class CarControls : public ::testing::Test {
 protected:
  engine::Engine eng;
  // Built from eng, so it must be declared after it; it is then also destroyed before it.
  engine::PhysicsSystem phys{eng};
  engine::RaycastVehicle* vehicle = nullptr;
  CarDriveScript* drive = nullptr;
  SceneObject* controls = nullptr;
  DrivePedal *gas = nullptr, *brake = nullptr, *right = nullptr;

  void SetUp() override {
    app::registerGameTypes();
    eng.addSystem(&phys);
    eng.registerScene("T", [this](engine::Scene& s, std::string&) {
      SceneObject& floor = s.createObject("Floor");
      floor.transform.setLocalPosition({0, -0.5f, 0});
      floor.addComponent<engine::Collider>().setSize({400, 1, 400});
      SceneObject& car = s.createObject("Car");
      car.transform.setLocalPosition({0, 1, 0});
      car.addComponent<engine::Collider>().setSize({1.8f, 0.5f, 4.f});
      car.addComponent<engine::RigidBody>().setMass(800);
      vehicle = &car.addComponent<engine::RaycastVehicle>();
      // The pairs at z = 1.3 and z = -1.3 make the 2.6 wheelbase that the cornering test divides
      // by; change both together.
      for (glm::vec2 at : {glm::vec2(-1, 1.3f), {1, 1.3f}, {-1, -1.3f}, {1, -1.3f}}) {
        SceneObject& w = s.createObject("Wheel", &car);
        w.transform.setLocalPosition({at.x, -0.25f, at.y});
        vehicle->wheels.push_back(&w);
      }
      drive = &car.addComponent<CarDriveScript>();
      drive->vehicle = vehicle;
      controls = &s.createObject("Controls");
      // All pedals hang under the controls object, so switching that one off takes them all away.
      // Brake is a pedal with throttle -1, on the same axis as gas.
      auto pedal = [&](const char* name, float throttle, float steer) {
        SceneObject& o = s.createObject(name, controls);
        o.addComponent<engine::RectTransform>();
        auto& p = o.addComponent<DrivePedal>();
        p.throttle = throttle;
        p.steer = steer;
        return &p;
      };
      gas = pedal("Gas", 1, 0);
      brake = pedal("Brake", -1, 0);
      right = pedal("Right", 0, 1);
      return true;
    });
    ASSERT_TRUE(eng.loadScene("T"));
    // The car starts above the floor; these frames let it come down and settle before a test reads
    // speeds.
    eng.runFrames(60);
  }

  // The event is addressed to the pedal's own object, so a test names a pedal and not a screen
  // position.
  void press(DrivePedal* p, engine::PointerPhase phase) {
    engine::sendPointer(p->object(), phase, engine::PointerEvent{});
  }
};

// Backward has two meanings, chosen by the car's motion: it brakes while the car still rolls
// forwards and drives in reverse after that.
TEST_F(CarControls, ForwardDrivesBackwardBrakesARollingCarAndThenReverses) {
  EXPECT_EQ(CarDriveScript::instance, drive);
  eng.input().setKey(Key::Forward, true);
  eng.runFrames(120);
  EXPECT_EQ(vehicle->throttle, 1.f);
  EXPECT_GT(vehicle->forwardSpeed(), 3.f);
  eng.input().setKey(Key::Forward, false);
  eng.input().setKey(Key::Backward, true);
  // A single step, so the car still has nearly all its forward speed and the braking case is the
  // one observed.
  eng.step();
  EXPECT_EQ(vehicle->throttle, 0.f);  // braking, not reversing, while it rolls forwards
  EXPECT_EQ(vehicle->brake, 1.f);
  eng.runFrames(150);
  EXPECT_LT(vehicle->forwardSpeed(), -1.f);  // stopped, then reversing
  // A full backward wish of -1 reaches the vehicle scaled by reverseFactor.
  EXPECT_EQ(vehicle->throttle, -drive->reverseFactor);
  eng.input().setKey(Key::Backward, false);
  eng.step();
  EXPECT_EQ(vehicle->throttle, 0.f);
  EXPECT_GT(vehicle->brake, 0.f);  // rolling resistance
}

// The wishes are read without a step in between, so a press or release must count at once.
TEST_F(CarControls, PedalsHoldWhilePressedAndLetGoOnReleaseOrWhenSwitchedOff) {
  press(gas, engine::PointerPhase::Down);
  press(right, engine::PointerPhase::Down);
  EXPECT_EQ(drive->throttleWanted(), 1.f);
  EXPECT_EQ(drive->steerWanted(), 1.f);
  press(gas, engine::PointerPhase::Up);
  EXPECT_EQ(drive->throttleWanted(), 0.f);
  EXPECT_EQ(drive->steerWanted(), 1.f);  // the other finger still steers
  press(brake, engine::PointerPhase::Down);
  EXPECT_EQ(drive->throttleWanted(), -1.f);
  // Brake and right are still held here and get no Up event, so the pedals must let go on their
  // own when they are switched off.
  controls->setActive(false);  // the controls go away under the fingers
  EXPECT_EQ(drive->throttleWanted(), 0.f);
  EXPECT_EQ(drive->steerWanted(), 0.f);
}

// Keys and held input are summed and then limited to -1..1: 0.5 + 1 gives 1, and -0.25 - 1 gives
// -1.
TEST_F(CarControls, HeldInputAddsToKeysWithinRange) {
  drive->heldThrottle = 0.5f;
  drive->heldSteer = -0.25f;
  EXPECT_EQ(drive->throttleWanted(), 0.5f);
  EXPECT_EQ(drive->steerWanted(), -0.25f);
  eng.input().setKey(Key::Forward, true);
  eng.input().setKey(Key::Left, true);
  EXPECT_EQ(drive->throttleWanted(), 1.f);
  EXPECT_EQ(drive->steerWanted(), -1.f);
}

// Steering moves towards its target in scaled time: one step gets less than a fifth of the way,
// thirty frames at time scale 0 change nothing at all, and thirty more at 1 reach full lock.
TEST_F(CarControls, TheWheelTurnsOverAMomentAndStandsStillWhilePaused) {
  drive->heldSteer = 1.f;
  eng.step();
  const float first = vehicle->steer;
  EXPECT_GT(first, 0.f);
  EXPECT_LT(first, 0.2f);
  eng.time().timeScale = 0.f;
  eng.runFrames(30);
  EXPECT_EQ(vehicle->steer, first);
  eng.time().timeScale = 1.f;
  eng.runFrames(30);
  EXPECT_NEAR(vehicle->steer, 1.f, 0.02f);  // full lock at a standstill
}

TEST_F(CarControls, AtSpeedTheWheelTurnsLess) {
  drive->heldSteer = 1.f;
  drive->heldThrottle = 1.f;
  eng.runFrames(180);
  const float speed = vehicle->forwardSpeed();
  // Below this speed the limit on steering might not show, so the checks after it would prove
  // nothing.
  ASSERT_GT(speed, 6.f);
  // Full lock at speed pulls the car sideways by about the cornering it is given (the fixture's
  // wheelbase is 2.6 m), where at a standstill it would turn the wheels all the way.
  const float angle = glm::radians(vehicle->steer * vehicle->maxSteerAngle);
  // The turning radius is wheelbase / tan(angle), so the sideways acceleration v²/r is v²
  // tan(angle) / 2.6; at 10 m/s and 0.1 rad that is about 3.9 m/s².
  EXPECT_NEAR(speed * speed * std::tan(angle) / 2.6f, drive->cornering, drive->cornering * 0.1f);
  EXPECT_LT(vehicle->steer, 0.5f);
}

// The stored choice counts from 1: 3 shows the car at index 2, while 0 and 7 are outside 1..6 and
// fall back to index 0.
TEST(RunShowroom, ShowsTheChosenVehicleOrTheFirst) {
  app::registerGameTypes();
  for (int32_t chosen : {0, 1, 3, 7}) {
    SCOPED_TRACE(chosen);
    engine::Engine eng;
    std::vector<SceneObject*> cars;
    eng.registerScene("T", [&](engine::Scene& s, std::string&) {
      SceneObject& room = s.createObject("Showroom");
      auto& show = room.addComponent<missions::RunShowroom>();
      for (int i = 0; i < 6; ++i) cars.push_back(&s.createObject("Car", &room));
      show.vehicles = cars;
      return true;
    });
    // Stored before the scene loads, so the choice is there whenever the showroom reads it.
    eng.store().setInt("Vehicle", chosen);
    ASSERT_TRUE(eng.loadScene("T"));
    eng.step();
    const size_t shown = chosen >= 1 && chosen <= 6 ? static_cast<size_t>(chosen) - 1 : 0;
    for (size_t i = 0; i < cars.size(); ++i) EXPECT_EQ(cars[i]->activeSelf(), i == shown) << i;
  }
}

}  // namespace
}  // namespace missions_test
