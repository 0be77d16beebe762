// Turns its object about its own up axis at a steady `speed` (degrees per second of scaled time),
// e.g. a showroom turntable or a slowly circling menu camera. Stands still while the game is
// frozen. Field: speed.
#pragma once

#include "engine/scene_script.h"

namespace presentation {

class RotateCamera : public engine::SceneScript {
 public:
  float speed = 10.f;

  void Update() override;
};

}  // namespace presentation
