// The vehicle run's clock: counts the controller's allowance (`mytime`) down in game time, so a
// pause stops it, shows the whole seconds left, and calls TimeOver once when it runs out. It stops
// once the run is being left (restart, Menu), so that a last second does not override the choice.
#pragma once

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"

namespace engine {
class Label;
}

namespace missions {

class GamePlayScript;

class RunCountdown : public engine::SceneScript {
 public:
  GamePlayScript* gamePlay = nullptr;
  engine::Label* timeLeftText = nullptr;
  float warnBelow = 10.f;  // seconds: the label turns red from here

  void Update() override;

 private:
  bool over_ = false;
  bool warned_ = false;  // a missing controller was logged
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<RunCountdown>& c);

}  // namespace missions
