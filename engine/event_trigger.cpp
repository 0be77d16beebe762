/*
 * Turns pointer events into Drag and EndDrag calls: a press clears dragging_ and a drag sets it,
 * so a release without a drag runs no listener.
 */
#include "engine/event_trigger.h"

#include <utility>

namespace engine {

void EventTrigger::addListener(TriggerEvent kind, Listener fn) {
  if (fn) entries_.push_back({kind, std::move(fn)});
}

void EventTrigger::OnPointerDown(const PointerEvent& /*e*/) {
  dragging_ = false;
}

void EventTrigger::OnDrag(const PointerEvent& e) {
  dragging_ = true;
  run(TriggerEvent::Drag, e);
}

void EventTrigger::OnPointerUp(const PointerEvent& e) {
  if (!dragging_) return;
  dragging_ = false;
  run(TriggerEvent::EndDrag, e);
}

void EventTrigger::run(TriggerEvent kind, const PointerEvent& e) {
  // By index: a listener may add another one.
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].kind == kind) {
      // Copied, since a listener that adds another may reallocate entries_ while it runs.
      Listener fn = entries_[i].fn;
      fn(e);
    }
}

}  // namespace engine
