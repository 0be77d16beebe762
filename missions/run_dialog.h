// A dialog of the vehicle run that its buttons show and hide (the skip prompt, the objective).
// With `freezeGame` the game stands still while it is up: the run's clock does not eat into the
// allowance while the player reads it.
#pragma once

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"

namespace missions {

class RunDialog : public engine::SceneScript {
 public:
  bool freezeGame = false;

  void OnEnable() override;

  // Button handlers.
  void Show();
  void Hide();
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<RunDialog>& c);

}  // namespace missions
