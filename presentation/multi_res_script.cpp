/*
 * Scales the object so that its sprite fills the view of an orthographic main camera. Start() runs
 * the fit once, and the same method is registered as a handler, so it can be run again by name.
 * When something it needs is absent or has no size, it logs the reason and stops, except that a
 * missing SpriteRenderer is passed over silently.
 */
#include "presentation/multi_res_script.h"

#include <glm/glm.hpp>

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/scene_object.h"
#include "engine/ui.h"

namespace presentation {

void MultiResScript::Start() {
  ResizeSpriteToScreen();
}

void MultiResScript::ResizeSpriteToScreen() {
  const engine::SpriteRenderer* renderer = object().getComponent<engine::SpriteRenderer>();
  if (!renderer) return;
  // Done before the checks below, so an object whose fit then fails is left at scale 1 and not at
  // its earlier scale.
  transform().setLocalScale(glm::vec3(1.f, 1.f, 1.f));

  const std::string where = "MultiResScript on " + object().path();
  if (!renderer->sprite) {
    engine().log().write(where + ": the SpriteRenderer has no sprite; nothing to fit");
    return;
  }
  const glm::vec2 bounds = renderer->sprite->boundsSize();
  const float w = bounds.x;
  const float h = bounds.y;
  const engine::Camera* camera = engine::mainCamera(scene());
  if (!camera) {
    engine().log().write(where + ": no main camera to fit the sprite to");
    return;
  }
  const engine::Screen& screen = engine().screen();
  // A zero-sized sprite or screen would give an infinite scale.
  if (!(w > 0.f) || !(h > 0.f) || screen.width <= 0 || screen.height <= 0) {
    engine().log().write(where + ": the sprite or the screen has no size; nothing to fit");
    return;
  }
  // orthographicSize is half the visible height. A size of 5 on a 1000 x 500 screen shows 20 by 10
  // units, so a sprite of 4 by 5 units gets a scale of 5 by 2.
  const float worldHeight = camera->orthographicSize + camera->orthographicSize;
  const float worldWidth =
      worldHeight / static_cast<float>(screen.height) * static_cast<float>(screen.width);
  transform().setLocalScale(glm::vec3(worldWidth / w, worldHeight / h, 0.f));
}

void reflect(engine::ClassBuilder<MultiResScript>& c) {
  c.handler("ResizeSpriteToScreen", &MultiResScript::ResizeSpriteToScreen);
}

}  // namespace presentation
