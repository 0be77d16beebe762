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

// What keeps presses at `pixel` from `button`: the topmost active widget drawn above it (later in
// scene order) whose rectangle holds the pixel and that is a Button or an Image that is a raycast
// target, outside the button's own subtree (its children, like a lock marker, count as the button).
// Labels never cover. Null when nothing covers it there.
engine::SceneObject* coverAt(const engine::Scene& scene, const engine::Button& button,
                             glm::vec2 pixel, glm::vec2 screen);

// The topmost button at `pixel` (from the bottom left) that a press would run: its object is
// active, the button enabled and interactable, and nothing covers it there (coverAt), so a
// loading overlay or a dialog keeps presses from the buttons under it. Inactive buttons are
// looked through. Null for none.
engine::Button* buttonAt(const engine::Scene& scene, glm::vec2 pixel, glm::vec2 screen);

// The topmost active widget at `pixel` that has an enabled script to tell about pointer events;
// widgets without one are looked through. Null for none.
engine::SceneObject* pointerTargetAt(const engine::Scene& scene, glm::vec2 pixel, glm::vec2 screen);

}  // namespace platform
