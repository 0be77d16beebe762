// The tutorial's hints as the lesson goes: the arrow toward the enemy turns to where the enemy
// is (ahead, to a side, behind) while it lives; the hints and the objective go when the kill
// ends the lesson, so "TARGET DOWN!" stands alone; and that word goes when the completion dialog
// opens over it. For the left-handed the hints mirror with the HUD, so "Drag here to move" stays
// on the stick's side, and the pause button with them. Only the overlay's own objects are touched; the tutorial's controller and
// its rules are left alone.
#pragma once

#include <string>
#include <vector>

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"

namespace engine {
class Label;
}

namespace missions {

class TutorialOverlay : public engine::SceneScript {
 public:
  std::vector<engine::SceneObject*> hints;  // switched off when the lesson ends
  engine::Label* arrowText = nullptr;       // the arrow toward the enemy, with its words
  engine::SceneObject* endText = nullptr;   // "TARGET DOWN!", off once the dialog is up
  engine::SceneObject* completionDialog = nullptr;
  // What changes sides for the left-handed: the hints, the pause button.
  std::vector<engine::SceneObject*> mirrored;

  void Update() override;

  // The arrow's text for an enemy at `bearing` degrees from straight ahead (clockwise, seen from
  // above): an arrow of eight directions and where that is in words.
  static std::string arrowFor(float bearing);

 private:
  bool ended_ = false;
  bool isMirrored_ = false;
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<TutorialOverlay>& c);

}  // namespace missions
