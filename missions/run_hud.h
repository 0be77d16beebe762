// The vehicle run's heads-up labels beside the clock: the course being driven and the speed.
#pragma once

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"

namespace engine {
class Label;
}

namespace missions {

class GamePlayScript;

class RunHud : public engine::SceneScript {
 public:
  GamePlayScript* gamePlay = nullptr;
  engine::Label* courseText = nullptr;
  engine::Label* speedText = nullptr;

  void Update() override;
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<RunHud>& c);

}  // namespace missions
