// The widget model: labels, buttons, sliders, images, and pointer events.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/events.h"
#include "engine/reflection_fwd.h"

namespace engine {

// A picture by name with its size in pixels; bounds in world units are size / pixelsPerUnit.
struct Sprite {
  std::string name;
  float width = 100, height = 100;
  float pixelsPerUnit = 100;
  glm::vec4 color{1.f};
  glm::vec2 boundsSize() const { return {width / pixelsPerUnit, height / pixelsPerUnit}; }
};

class SpriteLibrary {
 public:
  // One sprite per name, made (100 x 100 px, white) on first use.
  Sprite* get(const std::string& name);

 private:
  std::map<std::string, std::unique_ptr<Sprite>> sprites_;
};

// Where a widget sits: x, y, width and height are fractions of its frame from the frame's bottom
// left corner. The frame is the whole screen, unless `aspectFit` is set: then it is a 16:9 box as
// high as the screen, placed across the screen's width by `anchorX` (0 against the left edge, 0.5
// centred, 1 against the right edge). A layout made for 16:9 so keeps its shapes on wider phones
// (19.5:9, 21:9) instead of stretching; on a narrower screen the box is the screen.
class RectTransform final : public Component {
 public:
  float x = 0, y = 0, width = 1, height = 1;
  bool aspectFit = false;
  float anchorX = 0.5f;

  static constexpr float kReferenceAspect = 16.f / 9.f;
  // The rectangle in pixels on a screen of `screen` pixels: {x, y, width, height}.
  glm::vec4 pixelRect(glm::vec2 screen) const;
};

// Sizes for a thumb and an eye. A 6.5-inch 2340 x 1080 phone (2577 px across its diagonal) has
// 396 px an inch, 2.48 px a dp; its short side stands for the screen's height on any screen, so
// a 720-high desktop window is that phone, drawn smaller. Everything pressable is at least 48 dp
// across (119 of 1080 px), and every text at least 12 sp (30 px at 1080, a fontSize of 20).
inline constexpr float kMinTargetOfHeight = 0.1102f;
// Label::fontSize is in pixels of a 720-high screen.
inline constexpr float kMinFontSize = 20.f;

class Label final : public Component {
 public:
  std::string text;
  float fontSize = 32;
  glm::vec4 color{1.f};
  // The type scale: "title" (bold, with a shadow), "card" (a title on a banner, as on the splash)
  // or "body"; empty picks title from 44 up.
  std::string style;
};

class Image final : public Component {
 public:
  const Sprite* sprite = nullptr;
  glm::vec4 color{1.f};
  // Catches presses: an active image drawn above a button keeps them from it. Off for decoration
  // that must not block (overlays, hints).
  bool raycastTarget = true;
  // Draws the sprite at its own width to height, centred in the rectangle, instead of filling it.
  bool preserveAspect = false;
};

// A sprite placed in the world (a background seen by an orthographic camera), as opposed to a
// widget on the screen. Its size in local units is the sprite's boundsSize().
class SpriteRenderer : public Component {
 public:
  const Sprite* sprite = nullptr;
  glm::vec4 color{1.f};
};

class Button final : public Component {
 public:
  bool interactable = true;
  const Sprite* sprite = nullptr;  // the button's image sprite
  BoundEventList onClick;
  // Presses the button: runs its click handlers when the button is active and interactable.
  // Returns false (nothing runs) otherwise.
  bool click();
};

class Slider final : public Component {
 public:
  float value = 0, minValue = 0, maxValue = 1;
  // Sets the value within [minValue, maxValue].
  void setValue(float v);
};

struct PointerEvent {
  glm::vec2 position{0.f};  // pixels
  glm::vec2 delta{0.f};     // pixels since the last event
};

enum class PointerPhase { Down, Drag, Up };
// Sends a pointer event to every active script on `target` (OnPointerDown / OnDrag / OnPointerUp),
// through Engine::dispatch.
void sendPointer(SceneObject& target, PointerPhase phase, const PointerEvent& e);

class Camera final : public Component {
 public:
  float fieldOfView = 60;   // vertical, degrees
  bool orthographic = false;
  float orthographicSize = 5;  // half the view height, world units
  float nearClip = 0.1f, farClip = 500.f;
  glm::vec4 background{0.2f, 0.3f, 0.4f, 1.f};
  int depth = 0;
};

class Scene;
// The scene's main camera: the first active, enabled camera on an object tagged "MainCamera", or
// nullptr.
Camera* mainCamera(const Scene& scene);

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(ClassBuilder<RectTransform>& c);
void reflect(ClassBuilder<Label>& c);
void reflect(ClassBuilder<Image>& c);
void reflect(ClassBuilder<SpriteRenderer>& c);
void reflect(ClassBuilder<Button>& c);
void reflect(ClassBuilder<Slider>& c);
void reflect(ClassBuilder<Camera>& c);

}  // namespace engine
