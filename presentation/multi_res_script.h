// Fits a world sprite (a background drawn by an orthographic main camera) to the whole screen,
// once, before its first frame. Put it on the object that carries the SpriteRenderer; the scene's
// main camera (tagged "MainCamera", orthographic) gives the visible height. No fields. The fit
// stretches the sprite to the screen's shape and is not redone when the screen size changes.
#pragma once

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"

namespace presentation {

class MultiResScript : public engine::SceneScript {
 public:
  void Start() override;

  // Local scale = (visible width / sprite width, visible height / sprite height, 0). Without a
  // SpriteRenderer the object is left as it is.
  void ResizeSpriteToScreen();
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<MultiResScript>& c);

}  // namespace presentation
