// Turns its object about its own up axis at a steady `speed` (degrees per second of scaled time),
// e.g. a showroom turntable or a slowly circling menu camera. Stands still while the game is
// frozen. Field: speed.
#pragma once

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"

namespace presentation {

class RotateCamera : public engine::SceneScript {
 public:
  float speed = 10.f;

  void Update() override;
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<RotateCamera>& c);

}  // namespace presentation
