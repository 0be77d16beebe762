#include "engine/builtin_types.h"

#include <mutex>

#include "engine/audio.h"
#include "engine/event_trigger.h"
#include "engine/reflection.h"
#include "engine/ui.h"

namespace engine {

void registerBuiltinTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    Registry& r = Registry::get();
    r.add<RectTransform>("RectTransform")
        .field("x", &RectTransform::x)
        .field("y", &RectTransform::y)
        .field("width", &RectTransform::width)
        .field("height", &RectTransform::height)
        .field("aspectFit", &RectTransform::aspectFit)
        .field("anchorX", &RectTransform::anchorX);
    r.add<Label>("Label")
        .field("text", &Label::text)
        .field("fontSize", &Label::fontSize)
        .field("style", &Label::style);
    r.add<Image>("Image")
        .field("sprite", &Image::sprite)
        .field("raycastTarget", &Image::raycastTarget)
        .field("preserveAspect", &Image::preserveAspect);
    r.add<SpriteRenderer>("SpriteRenderer").field("sprite", &SpriteRenderer::sprite);
    r.add<EventTrigger>("EventTrigger");
    r.add<Button>("Button")
        .field("interactable", &Button::interactable)
        .field("sprite", &Button::sprite)
        .field("onClick", &Button::onClick);
    r.add<Slider>("Slider")
        .field("value", &Slider::value)
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue);
    r.add<Camera>("Camera")
        .field("fieldOfView", &Camera::fieldOfView)
        .field("orthographic", &Camera::orthographic)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("depth", &Camera::depth);
    r.add<AudioSource>("AudioSource")
        .field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake);
  });
}

}  // namespace engine
