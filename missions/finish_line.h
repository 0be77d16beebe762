// The finish volume of a course: a trigger that ends the run with LevelComplete the first time
// the run's vehicle drives into it. Anything else passing through is ignored.
#pragma once

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"

namespace missions {

class GamePlayScript;

class FinishLine : public engine::SceneScript {
 public:
  GamePlayScript* gamePlay = nullptr;

  void OnTriggerEnter(engine::Collider& other) override;

 private:
  bool reached_ = false;
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<FinishLine>& c);

}  // namespace missions
