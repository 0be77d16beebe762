/*
 * Turns the widget data into behaviour: layout fractions become pixels, clicks run a button's
 * handlers, and pointer events reach the scripts on an object. Both input paths check that the
 * object is active in the hierarchy. The reflect overloads at the end bind field names to members.
 */
#include "engine/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "engine/scene_script.h"

namespace engine {

Sprite* SpriteLibrary::get(const std::string& name) {
  auto& slot = sprites_[name];
  // Indexing leaves an empty slot for a new name, filled once here; later calls return the same
  // pointer, so widgets can keep it while the library lives.
  if (!slot) {
    slot = std::make_unique<Sprite>();
    slot->name = name;
  }
  return slot.get();
}

glm::vec4 RectTransform::pixelRect(glm::vec2 screen) const {
  float frameX = 0, frameW = screen.x;
  if (aspectFit) {
    frameW = std::min(screen.x, screen.y * kReferenceAspect);
    // NaN compares false both ways, so clamp would keep it; treat it as centred.
    float a = std::isfinite(anchorX) ? std::clamp(anchorX, 0.f, 1.f) : 0.5f;
    // Shares out the spare width: at 2340 x 1080 the frame is 1920 wide, so anchorX 0.5 starts it
    // at 210 and 1 at 420.
    frameX = (screen.x - frameW) * a;
  }
  return {frameX + x * frameW, y * screen.y, width * frameW, height * screen.y};
}

bool Button::click() {
  if (!interactable || !object().activeInHierarchy()) return false;
  onClick.invoke(engine());
  return true;
}

void sendPointer(SceneObject& target, PointerPhase phase, const PointerEvent& e) {
  Engine& eng = target.scene().engine();
  eng.dispatch([&] {
    for (SceneScript* s : target.getComponents<SceneScript>()) {
      // Checked again before each script, because an earlier handler may have switched the target
      // off; the remaining scripts then get nothing.
      if (!target.activeInHierarchy()) break;
      if (!s->enabled) continue;
      switch (phase) {
        case PointerPhase::Down: s->OnPointerDown(e); break;
        case PointerPhase::Drag: s->OnDrag(e); break;
        case PointerPhase::Up: s->OnPointerUp(e); break;
      }
    }
  });
}

Camera* mainCamera(const Scene& scene) {
  for (Camera* c : scene.findAll<Camera>())
    if (c->enabled && c->object().compareTag("MainCamera")) return c;
  return nullptr;
}

void Slider::setValue(float v) {
  // Sorted first, since std::clamp is undefined when low exceeds high: with minValue 10 and
  // maxValue 0, a v of 12 gives 10.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  value = std::clamp(v, lo, hi);
}

void reflect(ClassBuilder<RectTransform>& c) {
  c.field("x", &RectTransform::x)
      .field("y", &RectTransform::y)
      .field("width", &RectTransform::width)
      .field("height", &RectTransform::height)
      .field("aspectFit", &RectTransform::aspectFit)
      .field("anchorX", &RectTransform::anchorX);
}

void reflect(ClassBuilder<Label>& c) {
  c.field("text", &Label::text).field("fontSize", &Label::fontSize).field("style", &Label::style);
}

void reflect(ClassBuilder<Image>& c) {
  c.field("sprite", &Image::sprite)
      .field("raycastTarget", &Image::raycastTarget)
      .field("preserveAspect", &Image::preserveAspect);
}

void reflect(ClassBuilder<SpriteRenderer>& c) {
  c.field("sprite", &SpriteRenderer::sprite);
}

void reflect(ClassBuilder<Button>& c) {
  c.field("interactable", &Button::interactable)
      .field("sprite", &Button::sprite)
      .field("onClick", &Button::onClick);
}

void reflect(ClassBuilder<Slider>& c) {
  c.field("value", &Slider::value)
      .field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue);
}

// The clip planes and background are not registered, so they cannot be reached by name here.
void reflect(ClassBuilder<Camera>& c) {
  c.field("fieldOfView", &Camera::fieldOfView)
      .field("orthographic", &Camera::orthographic)
      .field("orthographicSize", &Camera::orthographicSize)
      .field("depth", &Camera::depth);
}

}  // namespace engine
