// The vehicle run's camera: behind and above the run's vehicle (the controller's `target`),
// looking at it, catching up smoothly in real time so that it settles while the game is paused.
#pragma once

#include <glm/glm.hpp>

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"

namespace missions {

class GamePlayScript;

class ChaseCamera : public engine::SceneScript {
 public:
  GamePlayScript* gamePlay = nullptr;
  float distance = 8.f;    // metres behind
  float height = 3.5f;     // metres above
  float lookHeight = 1.f;  // looks at this far above the vehicle's origin
  float stiffness = 6.f;   // 1/s: how fast it catches up

  void Update() override;

 private:
  bool placed_ = false;
  glm::vec3 heading_{0.f, 0.f, 1.f};
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<ChaseCamera>& c);

}  // namespace missions
