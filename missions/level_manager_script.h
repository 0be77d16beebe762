// The mission controller of a mission scene, reached through `instance`.
#pragma once

#include <cstdint>

#include "engine/scene_script.h"

namespace engine {
class SceneObject;
}

namespace missions {

class LevelManagerScript : public engine::SceneScript {
 public:
  // The controller of the current scene, set at creation; the last one created wins.
  static LevelManagerScript* instance;

  int32_t healChances = 0;
  engine::SceneObject* headShotText = nullptr;  // the head-shot label
  engine::SceneObject* painFade = nullptr;      // the pain overlay
  bool levelFailedCalled = false;

  LevelManagerScript() = default;
  LevelManagerScript(const LevelManagerScript&) = default;
  ~LevelManagerScript() override;

  void Awake() override;

  // The player died.
  void LevelFailed();
  // An enemy died as a ragdoll: the head-shot label goes until the next killing head shot.
  void HideHeadShotText();
};

}  // namespace missions
