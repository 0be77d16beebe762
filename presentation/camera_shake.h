// Shakes the scene's main camera around its resting place. A shake runs while `shouldShake` is
// true: every frame the camera sits at a random point within `power` of where it rested at the
// start, and `duration` runs down by the frame's scaled time x `slowDownAmount`; at 0 the camera
// goes back exactly to its resting place and `duration` is set back for the next shake. The
// scene starts a shake by giving `shouldShake` true. Fields: power (local units), duration
// (seconds), slowDownAmount, shouldShake.
#pragma once

#include <glm/glm.hpp>

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"

namespace presentation {

class CameraShake : public engine::SceneScript {
 public:
  // The shake of the current scene, set at creation; the last one created wins.
  static CameraShake* instance;

  float power = 0.7f;
  float duration = 1.f;  // still to run while shaking
  float slowDownAmount = 1.f;
  bool shouldShake = false;
  engine::SceneObject* cam = nullptr;  // the main camera's object, taken at the start
  glm::vec3 startPosition{0.f};        // the camera's resting place (local)
  float initialDuration = 0.f;         // `duration` as configured

  CameraShake() = default;
  CameraShake(const CameraShake&) = default;
  ~CameraShake() override;

  void Awake() override;
  void Start() override;
  void Update() override;
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<CameraShake>& c);

}  // namespace presentation
