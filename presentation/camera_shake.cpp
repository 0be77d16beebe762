#include "presentation/camera_shake.h"

#include "engine/engine.h"
#include "engine/scene_object.h"
#include "engine/ui.h"

namespace presentation {

CameraShake* CameraShake::instance = nullptr;

CameraShake::~CameraShake() {
  if (instance == this) instance = nullptr;
}

void CameraShake::Awake() {
  instance = this;
}

void CameraShake::Start() {
  engine::Camera* camera = engine::mainCamera(scene());
  cam = camera ? &camera->object() : nullptr;
  if (cam)
    startPosition = cam->transform.localPosition;
  else
    engine().log().write("CameraShake on " + object().path() + ": no main camera to shake");
  initialDuration = duration;
}

void CameraShake::Update() {
  if (!shouldShake || !cam) return;
  if (duration > 0.f) {
    cam->transform.localPosition = startPosition + engine().random().insideUnitSphere() * power;
    duration -= static_cast<float>(time().deltaTime) * slowDownAmount;
  } else {
    shouldShake = false;
    duration = initialDuration;
    cam->transform.localPosition = startPosition;
  }
}

}  // namespace presentation
