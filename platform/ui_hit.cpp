/*
 * Finds what lies under a pixel by walking the scene's RectTransforms in scene order. buttonAt()
 * walks from the last one back and asks coverAt() about each candidate, while coverAt() and
 * pointerTargetAt() walk forwards and let each later match replace the earlier one. Nothing is
 * kept between calls, so every answer reflects the scene as it is at that moment.
 */
#include "platform/ui_hit.h"

#include <vector>

#include "engine/scene.h"
#include "engine/scene_script.h"
#include "engine/ui.h"

namespace platform {

PixelRect pixelRect(const engine::RectTransform& r, glm::vec2 screen) {
  glm::vec4 p = r.pixelRect(screen);
  return {p.x, p.y, p.z, p.w};
}

namespace {

// Climbs the parents starting from `o` itself, so an object counts as under itself.
bool isUnder(const engine::SceneObject& o, const engine::SceneObject& root) {
  for (const engine::SceneObject* p = &o; p; p = p->parent())
    if (p == &root) return true;
  return false;
}

// Only `enabled` is asked of a Button, not `interactable`: a button that cannot be pressed still
// shields what lies beneath it.
bool catchesPresses(const engine::SceneObject& o) {
  for (engine::Button* b : o.getComponents<engine::Button>())
    if (b->enabled) return true;
  for (engine::Image* i : o.getComponents<engine::Image>())
    if (i->enabled && i->raycastTarget) return true;
  return false;
}

}  // namespace

engine::SceneObject* coverAt(const engine::Scene& scene, const engine::Button& button,
                             glm::vec2 pixel, glm::vec2 screen) {
  const engine::SceneObject& own = button.object();
  // Stays null when the button's own object has no RectTransform in the walk, because `above` is
  // then never set.
  engine::SceneObject* top = nullptr;
  bool above = false;  // past the button in scene order
  for (engine::RectTransform* r : scene.findAll<engine::RectTransform>()) {
    engine::SceneObject& o = r->object();
    if (&o == &own) {
      above = true;
      continue;
    }
    if (!above || isUnder(o, own) || !pixelRect(*r, screen).contains(pixel)) continue;
    if (catchesPresses(o)) top = &o;
  }
  return top;
}

engine::Button* buttonAt(const engine::Scene& scene, glm::vec2 pixel, glm::vec2 screen) {
  // Topmost first: the first pressable button that nothing covers is the one under the pixel.
  std::vector<engine::RectTransform*> widgets = scene.findAll<engine::RectTransform>();
  for (auto r = widgets.rbegin(); r != widgets.rend(); ++r) {
    if (!pixelRect(**r, screen).contains(pixel)) continue;
    std::vector<engine::Button*> buttons = (*r)->object().getComponents<engine::Button>();
    // A disabled, non-interactable or covered button does not end the search; the walk goes on to
    // the widgets further down.
    for (auto b = buttons.rbegin(); b != buttons.rend(); ++b)
      if ((*b)->enabled && (*b)->interactable && !coverAt(scene, **b, pixel, screen)) return *b;
  }
  return nullptr;
}

engine::SceneObject* pointerTargetAt(const engine::Scene& scene, glm::vec2 pixel,
                                     glm::vec2 screen) {
  engine::SceneObject* top = nullptr;
  for (engine::RectTransform* r : scene.findAll<engine::RectTransform>()) {
    if (!pixelRect(*r, screen).contains(pixel)) continue;
    for (engine::SceneScript* s : r->object().getComponents<engine::SceneScript>())
      if (s->enabled) {
        top = &r->object();
        // Leaves only the loop over this object's scripts; the outer walk goes on, since a later
        // widget may lie on top.
        break;
      }
  }
  return top;
}

}  // namespace platform
