// Which widget is under a point of the screen. Widgets draw in scene order, so the last one in
// scene order that contains the point is the topmost.
#pragma once

#include <glm/glm.hpp>

namespace engine {
class Button;
class RectTransform;
class Scene;
class SceneObject;
}  // namespace engine

namespace platform {

// A widget's rectangle in pixels from the bottom-left corner of a screen of `screen` pixels.
struct PixelRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool contains(glm::vec2 p) const {
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
  }
};
PixelRect pixelRect(const engine::RectTransform& r, glm::vec2 screen);

// The topmost button at `pixel` (from the bottom left) that a press would run: its object is
// active, the button enabled and interactable. Inactive and non-interactable buttons are looked
// through. Null for none.
engine::Button* buttonAt(const engine::Scene& scene, glm::vec2 pixel, glm::vec2 screen);

// The topmost active widget at `pixel` that has an enabled script to tell about pointer events;
// widgets without one are looked through. Null for none.
engine::SceneObject* pointerTargetAt(const engine::Scene& scene, glm::vec2 pixel, glm::vec2 screen);

}  // namespace platform
