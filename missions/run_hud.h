// The vehicle run's heads-up labels beside the clock: the course being driven and the speed.
#pragma once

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

}  // namespace missions
