// The turntable of the run's own scenes ("Game Over", "Main Menu"): shows the vehicle chosen in
// the garage, turning slowly. A "Vehicle" outside the list shows the first one, as the run drives.
#pragma once

#include <vector>

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"

namespace engine {
class SceneObject;
}

namespace missions {

class RunShowroom : public engine::SceneScript {
 public:
  std::vector<engine::SceneObject*> vehicles;  // entry i is garage vehicle i + 1
  float turnSpeed = 20.f;                      // degrees per second of real time

  void Start() override;
  void Update() override;
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<RunShowroom>& c);

}  // namespace missions
