#include "platform/ui_hit.h"

#include "engine/scene.h"
#include "engine/scene_script.h"
#include "engine/ui.h"

namespace platform {

PixelRect pixelRect(const engine::RectTransform& r, glm::vec2 screen) {
  glm::vec4 p = r.pixelRect(screen);
  return {p.x, p.y, p.z, p.w};
}

engine::Button* buttonAt(const engine::Scene& scene, glm::vec2 pixel, glm::vec2 screen) {
  engine::Button* top = nullptr;
  for (engine::RectTransform* r : scene.findAll<engine::RectTransform>()) {
    if (!pixelRect(*r, screen).contains(pixel)) continue;
    for (engine::Button* b : r->object().getComponents<engine::Button>())
      if (b->enabled && b->interactable) top = b;
  }
  return top;
}

engine::SceneObject* pointerTargetAt(const engine::Scene& scene, glm::vec2 pixel,
                                     glm::vec2 screen) {
  engine::SceneObject* top = nullptr;
  for (engine::RectTransform* r : scene.findAll<engine::RectTransform>()) {
    if (!pixelRect(*r, screen).contains(pixel)) continue;
    for (engine::SceneScript* s : r->object().getComponents<engine::SceneScript>())
      if (s->enabled) {
        top = &r->object();
        break;
      }
  }
  return top;
}

}  // namespace platform
