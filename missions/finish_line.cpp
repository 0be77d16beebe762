/*
 * Ends the run when an entering collider's object, or a parent above it, is the chosen vehicle.
 */
#include "missions/finish_line.h"

#include "engine/physics.h"
#include "engine/reflection.h"
#include "missions/game_play_script.h"

namespace missions {

void FinishLine::OnTriggerEnter(engine::Collider& other) {
  // Without leaving(), a finish during the wait of restart or Menu would replace that choice.
  if (reached_ || !gamePlay || !gamePlay->Loader || gamePlay->leaving()) return;
  for (const engine::SceneObject* o = &other.object(); o; o = o->parent())
    if (o == gamePlay->Loader) {
      reached_ = true;
      gamePlay->LevelComplete();
      return;
    }
}

void reflect(engine::ClassBuilder<FinishLine>& c) {
  c.field("gamePlay", &FinishLine::gamePlay);
}

}  // namespace missions
