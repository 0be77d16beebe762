// The drag orbit around a target (drags through the scene's drag area, angle limits, gliding to
// the orbit place) and the steady turn of a turntable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/event_trigger.h"
#include "engine/physics.h"
#include "engine/reflection.h"
#include "presentation/mouse_orbit_script.h"
#include "presentation/rotate_camera.h"
#include "tests/presentation/presentation_world.h"

namespace presentation_test {
namespace {

using presentation::MouseOrbitScript;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Checks the angle clamp by itself, then the drag orbit in a scene, and at the end the turntable.
// For the orbit, build() sets up the target, the camera and, if wanted, the drag area; drag()
// sends pointer events to that area with one frame in between. Tests that drag run a frame after
// build() first. The orbit keeps two angles in degrees, x about the up axis and y for the tilt,
// which last from one drag to the next, while the camera glides to the place they give.
TEST(ClampAngle, BringsAnAngleOnceIntoATurnAndThenWithinTheLimits) {
  struct Case {
    float angle, expected;
  };
  // One turn is added or taken off, then the limits apply: -400 becomes -40 and stops at -30, 370
  // becomes 10, and -1000 becomes -640, still far out, and stops at -30.
  for (const Case c : {Case{-400, -30}, Case{370, 10}, Case{50, 50}, Case{-20, -20}, Case{100, 80},
                       Case{-1000, -30}}) {
    SCOPED_TRACE(c.angle);
    EXPECT_EQ(MouseOrbitScript::ClampAngle(c.angle, -30, 80), c.expected);
  }
  // Limits the wrong way round give one of them, never undefined behaviour.
  EXPECT_EQ(MouseOrbitScript::ClampAngle(0, 80, -30), 80);
}

class Orbit : public PresentationWorld {
 protected:
  engine::SceneObject* camera = nullptr;
  engine::SceneObject* target = nullptr;
  // Stays null when build() is told to leave the area out, so drag() needs a scene built with it.
  engine::SceneObject* area = nullptr;
  MouseOrbitScript* orbit = nullptr;

  // A camera 10 m behind a target at (0, 1, 0), looking along +Z, and a drag area.
  void build(bool withArea = true, bool withBody = false,
             glm::quat facing = glm::quat(1, 0, 0, 0)) {
    load([&](engine::Scene& s) {
      target = &s.createObject("Target");
      target->transform.setLocalPosition({0, 1, 0});
      camera = &s.createObject("Camera");
      camera->transform.setLocalPosition({0, 1, -10});
      camera->transform.setLocalRotation(facing);
      // The body goes on before the orbit script, so it is there by the time the script starts and
      // freezes its rotation.
      if (withBody) {
        const engine::ClassInfo* info = engine::Registry::get().find("RigidBody");
        camera->addComponent(info->create());
      }
      orbit = &camera->addComponent<MouseOrbitScript>();
      orbit->target = target;
      orbit->distance = 10;
      orbit->lerpSpeed = 6;
      orbit->xSpeed = 100;
      orbit->ySpeed = 50;
      orbit->yMinLimit = -30;
      orbit->yMaxLimit = 80;
      if (withArea) {
        area = &s.createObject("DragArea");
        area->addComponent<engine::RectTransform>();
        area->addComponent<engine::EventTrigger>();
      }
    });
  }

  // A drag of `pixels` across the area in one frame, with the press and the release.
  void drag(glm::vec2 pixels) {
    engine::sendPointer(*area, engine::PointerPhase::Down, {{640, 360}, {0, 0}});
    // The pointer's position stays the same and only the second pair, the movement, carries the
    // drag.
    engine::sendPointer(*area, engine::PointerPhase::Drag, {{640, 360}, pixels});
    // The frame has to run before the release, while the drag is still on.
    eng.step();
    engine::sendPointer(*area, engine::PointerPhase::Up, {{640, 360}, {0, 0}});
  }
};

TEST_F(Orbit, StartingItUnfreezesTheGameAndReadsTheCamerasAngles) {
  // Set before build(), so that the start of the orbit is what brings it back to 1.
  eng.time().timeScale = 0;
  build(true, false,
        glm::angleAxis(glm::radians(30.f), glm::vec3(0, 1, 0)) *
            glm::angleAxis(glm::radians(-10.f), glm::vec3(1, 0, 0)));
  eng.step();
  EXPECT_EQ(eng.time().timeScale, 1.f);
  EXPECT_NEAR(orbit->x, 30.f, 1e-3f);
  EXPECT_NEAR(orbit->y, -10.f, 1e-3f) << "a slight upward tilt is not read as 350";
}

TEST_F(Orbit, WithoutADragTheCameraSettlesOnItsOrbitAndFollowsAMovingTarget) {
  build();
  // The camera already stands on its orbit place, 10 behind the target, so these two seconds show
  // that it does not drift away.
  eng.runFrames(120);
  EXPECT_EQ(orbit->x, 0.f);
  EXPECT_EQ(orbit->y, 0.f);
  EXPECT_NEAR(glm::distance(camera->transform.position(), glm::vec3(0, 1, -10)), 0.f, 1e-3f);
  target->transform.setLocalPosition({4, 1, 0});
  eng.runFrames(3);
  const float moved = camera->transform.position().x;
  EXPECT_GT(moved, 0.f);
  EXPECT_LT(moved, 4.f) << "it glides, not jumps";
  eng.runFrames(120);
  EXPECT_NEAR(glm::distance(camera->transform.position(), glm::vec3(4, 1, -10)), 0.f, 1e-3f);
  // The orbit's goal is compared exactly, while the camera only approaches it and needs a
  // tolerance above.
  EXPECT_EQ(orbit->position, glm::vec3(4, 1, -10));
}

TEST_F(Orbit, ADragAcrossTheAreaTurnsTheOrbitAndItsEndStopsTheTurn) {
  build();
  eng.step();
  EXPECT_THAT(eng.log().take(), ::testing::IsEmpty());
  // A tenth of the screen's height to the right and as much up.
  const float tenth = static_cast<float>(eng.screen().height) / 10;
  drag({tenth, tenth});
  // A tenth of the screen's height counts as 1, so x gains 1 * 100 * 0.02 = 2 degrees. Dragging up
  // lowers y: -1 * 50 * 0.02 = -1 degree.
  EXPECT_NEAR(orbit->x, 1 * 100 * 0.02f, 1e-4f);
  EXPECT_NEAR(orbit->y, -1 * 50 * 0.02f, 1e-4f);
  EXPECT_FALSE(orbit->isDrag);
  EXPECT_THAT(eng.log().take(), ElementsAre("Drag"));
  const float x = orbit->x;
  eng.runFrames(5);
  EXPECT_EQ(orbit->x, x) << "the angles persist between drags";

  // Tilting far below the limit stops at it.
  drag({0, 100 * tenth});
  EXPECT_EQ(orbit->y, -30.f);
  eng.runFrames(300);
  // The place behind the target, 10 along -Z, is tilted first and then turned about the up axis,
  // and the target's position is added last. Swapping the two rotations would give another point.
  const glm::vec3 expected = glm::angleAxis(glm::radians(x), glm::vec3(0, 1, 0)) *
                                 glm::angleAxis(glm::radians(-30.f), glm::vec3(1, 0, 0)) *
                                 glm::vec3(0, 0, -10) +
                             glm::vec3(0, 1, 0);
  EXPECT_NEAR(glm::distance(camera->transform.position(), expected), 0.f, 1e-3f);
}

TEST_F(Orbit, APressWithoutADragIsNoDrag) {
  build();
  eng.step();
  eng.log().take();
  engine::sendPointer(*area, engine::PointerPhase::Down, {{640, 360}, {0, 0}});
  eng.step();
  // The release reports 60 pixels of movement, but no Drag event came before it, so the angles
  // must not change.
  engine::sendPointer(*area, engine::PointerPhase::Up, {{700, 360}, {60, 0}});
  eng.step();
  EXPECT_FALSE(orbit->isDrag);
  EXPECT_EQ(orbit->x, 0.f);
  EXPECT_THAT(eng.log().take(), ::testing::IsEmpty());
}

TEST_F(Orbit, ItsRigidBodyNoLongerTurnsAndAMissingDragAreaIsSaid) {
  build(false, true);
  eng.step();
  EXPECT_TRUE(camera->getComponent<engine::RigidBody>()->freezeRotation());
  // Contains rather than an exact list: other lines from the start do not matter here.
  EXPECT_THAT(eng.log().take(), ::testing::Contains(HasSubstr("no drag area")));
}

TEST_F(Orbit, RegisteringTwiceOnTheSameAreaCountsEachDragOnce) {
  build();
  eng.step();
  // The script has already registered itself on the area, so this is the second time. Were both
  // registrations kept, the one drag would log "Drag" twice.
  orbit->HandleDragEvent();
  eng.log().take();
  drag({10, 0});
  EXPECT_THAT(eng.log().take(), ElementsAre("Drag"));
}

TEST_F(PresentationWorld, TheTurntableTurnsAboutItsOwnUpAxisInScaledTime) {
  engine::SceneObject* table = nullptr;
  presentation::RotateCamera* turn = nullptr;
  load([&](engine::Scene& s) {
    table = &s.createObject("Table");
    // Tipped over: its own up axis is the world's X.
    table->transform.setLocalRotation(glm::angleAxis(glm::radians(-90.f), glm::vec3(0, 0, 1)));
    turn = &table->addComponent<presentation::RotateCamera>();
    turn->speed = 90;
  });
  // One second at 90 degrees a second. The tipped table's up axis is +X, and a quarter turn about
  // it takes forward from +Z to -Y.
  eng.runFrames(60);
  const glm::vec3 up = table->transform.up();
  EXPECT_NEAR(glm::distance(up, glm::vec3(1, 0, 0)), 0.f, 1e-4f) << "the axis itself stays";
  const glm::vec3 forward = table->transform.forward();
  EXPECT_NEAR(glm::distance(forward, glm::vec3(0, -1, 0)), 0.f, 1e-3f) << "a quarter turn";
  eng.time().timeScale = 0;
  eng.runFrames(30);
  EXPECT_NEAR(glm::distance(table->transform.forward(), forward), 0.f, 1e-6f);
}

}  // namespace
}  // namespace presentation_test
