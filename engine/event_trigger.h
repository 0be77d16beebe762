// A drag area: an on-screen object (it needs a RectTransform to be hit) that hands the pointer
// events it receives to listeners added in code. Scripts that follow drags across the screen,
// such as an orbit camera, register on it instead of being the pointer target themselves.
#pragma once

#include <functional>
#include <vector>

#include "engine/scene_script.h"
#include "engine/ui.h"

namespace engine {

enum class TriggerEvent {
  Drag,     // the pointer moved while held down on the area
  EndDrag,  // the pointer went up after at least one drag
};

class EventTrigger : public SceneScript {
 public:
  using Listener = std::function<void(const PointerEvent&)>;

  EventTrigger() = default;
  // Listeners capture their owners; a copy of the object starts without them.
  EventTrigger(const EventTrigger& o) : SceneScript(o) {}

  // Listeners run in the order added. They live as long as the area, so they may only capture
  // what lives as long as the scene (its objects and scripts).
  void addListener(TriggerEvent kind, Listener fn);

  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;

 private:
  void run(TriggerEvent kind, const PointerEvent& e);

  struct Entry {
    TriggerEvent kind;
    Listener fn;
  };
  std::vector<Entry> entries_;
  bool dragging_ = false;
};

}  // namespace engine
