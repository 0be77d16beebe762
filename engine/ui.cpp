#include "engine/ui.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/scene_object.h"

namespace engine {

Sprite* SpriteLibrary::get(const std::string& name) {
  auto& slot = sprites_[name];
  if (!slot) {
    slot = std::make_unique<Sprite>();
    slot->name = name;
  }
  return slot.get();
}

bool Button::click() {
  if (!interactable || !object().activeInHierarchy()) return false;
  onClick.invoke(engine());
  return true;
}

void Slider::setValue(float v) {
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  value = std::clamp(v, lo, hi);
}

}  // namespace engine
