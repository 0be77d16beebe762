/*
 * Turns pointer drags into a yaw and a tilt, and eases the camera towards the orbit place they
 * describe. Start() reads the angles from the camera's present rotation and hooks the listeners to
 * the drag area. The listeners only gather movement and set isDrag; Update() spends that movement
 * once per frame, limits the tilt, computes the goal rotation and position, and moves the
 * transform part of the way there.
 */
#include "presentation/mouse_orbit_script.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/engine.h"
#include "engine/event_trigger.h"
#include "engine/physics.h"
#include "engine/reflection.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "maths/portable_rotation.h"

namespace presentation {

// isDrag, dragArea_ and movement_ are left at their defaults. With a copied dragArea_,
// HandleDragEvent() would take its early return and the copy would never add listeners.
MouseOrbitScript::MouseOrbitScript(const MouseOrbitScript& o)
    : SceneScript(o),
      target(o.target),
      distance(o.distance),
      lerpSpeed(o.lerpSpeed),
      xSpeed(o.xSpeed),
      ySpeed(o.ySpeed),
      yMinLimit(o.yMinLimit),
      yMaxLimit(o.yMaxLimit),
      x(o.x),
      y(o.y),
      rotation(o.rotation),
      position(o.position) {}

void MouseOrbitScript::Start() {
  // The yaw and tilt of where the scene put the camera, signed (-180..180 and -90..90), so that
  // a camera tilted a little upwards starts slightly below 0 and not near 360.
  const glm::vec3 forward = transform().rotation() * glm::vec3(0, 0, 1);
  x = glm::degrees(maths::atan2(forward.x, forward.z));
  // A forward.y of -0.5 gives a tilt of 30 degrees, looking down. The clamp is needed because
  // rounding can push the value just past 1, where the arcsine is undefined.
  y = glm::degrees(maths::asin(std::clamp(-forward.y, -1.f, 1.f)));
  if (!target)
    engine().log().write("MouseOrbitScript on " + object().path() +
                         ": no target; the camera orbits the origin");
  HandleDragEvent();
  if (engine::RigidBody* body = object().getComponent<engine::RigidBody>())
    body->setFreezeRotation(true);
  time().timeScale = 1.f;
}

void MouseOrbitScript::HandleDragEvent() {
  std::vector<engine::EventTrigger*> areas = scene().findAll<engine::EventTrigger>();
  if (areas.empty()) {
    engine().log().write("MouseOrbitScript on " + object().path() +
                         ": the scene has no drag area (EventTrigger); the orbit stays put");
    return;
  }
  // This method is also a handler reachable by name; a repeated call must not add the listeners
  // twice, or each drag would count double.
  if (dragArea_ == areas.front()) return;  // already listening there
  dragArea_ = areas.front();
  dragArea_->addListener(engine::TriggerEvent::Drag,
                         [this](const engine::PointerEvent& e) { OnPointerDrag(e); });
  dragArea_->addListener(engine::TriggerEvent::EndDrag,
                         [this](const engine::PointerEvent& e) { OnEndDrag(e); });
}

void MouseOrbitScript::OnPointerDrag(const engine::PointerEvent& e) {
  engine().log().write("Drag");
  isDrag = true;
  // Several drag events in one frame add up. On a screen 720 pixels high, 72 pixels make 1 unit,
  // which at an xSpeed of 120 turns the yaw by 1 x 120 x 0.02 = 2.4 degrees.
  const int height = engine().screen().height;
  if (height > 0)
    movement_ += e.delta * (kMovementUnitsPerScreenHeight / static_cast<float>(height));
}

void MouseOrbitScript::OnEndDrag(const engine::PointerEvent& /*e*/) {
  isDrag = false;
}

void MouseOrbitScript::Update() {
  if (isDrag) {
    x += movement_.x * xSpeed * kDragFactor;
    y -= movement_.y * ySpeed * kDragFactor;
  }
  // Cleared whether or not it was used: movement from a drag that ended before this update is
  // dropped and does not leak into the next drag.
  movement_ = glm::vec2(0.f);
  y = ClampAngle(y, yMinLimit, yMaxLimit);
  // Euler (y, x, 0) in degrees: yaw about the world's up axis after the tilt.
  rotation = maths::angleAxis(glm::radians(x), glm::vec3(0, 1, 0)) *
             maths::angleAxis(glm::radians(y), glm::vec3(1, 0, 0));
  const glm::vec3 around = target ? target->transform.position() : glm::vec3(0.f);
  // With both angles 0 the camera sits `distance` behind the target on -z, looking along +z. A
  // positive tilt raises it.
  position = rotation * glm::vec3(0.f, 0.f, -distance) + around;

  // The share of the remaining way covered this frame: a lerpSpeed of 5 and a frame of 0.02 s give
  // 0.1. The clamp keeps a long frame from overshooting the goal.
  const float t = std::clamp(lerpSpeed * static_cast<float>(time().deltaTime), 0.f, 1.f);
  engine::Transform& tr = transform();
  tr.setRotation(maths::slerp(tr.rotation(), rotation, t));
  tr.setPosition(glm::mix(tr.position(), position, t));
}

float MouseOrbitScript::ClampAngle(float angle, float min, float max) {
  // Takes off or adds one turn at most: 365 becomes 5, while 800 becomes 440 and is then cut to
  // the upper limit.
  if (angle < -360.f) angle += 360.f;
  if (angle > 360.f) angle -= 360.f;
  // Not std::clamp: limits given the wrong way round must not be undefined behaviour.
  if (angle < min) return min;
  if (angle > max) return max;
  return angle;
}

void reflect(engine::ClassBuilder<MouseOrbitScript>& c) {
  c.field("target", &MouseOrbitScript::target)
      .field("distance", &MouseOrbitScript::distance)
      .field("lerpSpeed", &MouseOrbitScript::lerpSpeed)
      .field("xSpeed", &MouseOrbitScript::xSpeed)
      .field("ySpeed", &MouseOrbitScript::ySpeed)
      .field("yMinLimit", &MouseOrbitScript::yMinLimit)
      .field("yMaxLimit", &MouseOrbitScript::yMaxLimit)
      .field("isDrag", &MouseOrbitScript::isDrag)
      .field("x", &MouseOrbitScript::x)
      .field("y", &MouseOrbitScript::y)
      .field("position", &MouseOrbitScript::position)
      .handler("HandleDragEvent", &MouseOrbitScript::HandleDragEvent);
}

}  // namespace presentation
