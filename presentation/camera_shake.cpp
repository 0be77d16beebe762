/*
 * Moves the main camera's local position at random while a shake runs and puts it back afterwards.
 * Start() has to run first: it records the camera, its resting place and the configured duration,
 * and Update() works from these.
 */
#include "presentation/camera_shake.h"

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "fps/player_controller.h"

namespace presentation {

CameraShake* CameraShake::instance = nullptr;

CameraShake::~CameraShake() {
  // An older shake destroyed after a newer one was created must not clear the newer one's
  // registration.
  if (instance == this) instance = nullptr;
}

void CameraShake::Awake() {
  instance = this;
}

void CameraShake::Start() {
  engine::Camera* camera = engine::mainCamera(scene());
  cam = camera ? &camera->object() : nullptr;
  if (cam)
    startPosition = cam->transform.localPosition();
  else
    engine().log().write("CameraShake on " + object().path() + ": no main camera to shake");
  initialDuration = duration;
}

void CameraShake::Update() {
  if (!shouldShake || !cam) return;
  if (duration > 0.f) {
    glm::vec3 offset = engine().random().insideUnitSphere() * power;
    // A player who asked for less motion sees the shake's time pass with the camera at rest.
    if (store().getInt(fps::PlayerController::kReduceMotionKey) == 1) offset = glm::vec3(0.f);
    // Added to the resting place and not to the current position, so the offsets never add up to a
    // drift.
    cam->transform.setLocalPosition(startPosition + offset);
    // A duration of 1 with a slowDownAmount of 2 lasts half a second of scaled time.
    duration -= static_cast<float>(time().deltaTime) * slowDownAmount;
  } else {
    // Reached on the update after the time ran out, so the last offset stays until then.
    shouldShake = false;
    duration = initialDuration;
    cam->transform.setLocalPosition(startPosition);
  }
}

void reflect(engine::ClassBuilder<CameraShake>& c) {
  c.field("power", &CameraShake::power)
      .field("duration", &CameraShake::duration)
      .field("slowDownAmount", &CameraShake::slowDownAmount)
      .field("shouldShake", &CameraShake::shouldShake)
      .field("cam", &CameraShake::cam)
      .field("startPosition", &CameraShake::startPosition)
      .field("initialDuration", &CameraShake::initialDuration);
}

}  // namespace presentation
