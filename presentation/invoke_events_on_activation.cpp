/*
 * Passes the script's enable and disable callbacks on to two event lists, and registers both lists
 * as fields so that they can be reached by name.
 */
#include "presentation/invoke_events_on_activation.h"

#include "engine/reflection.h"

namespace presentation {

void InvokeEventsOnActivation::OnEnable() {
  onActivateEvent.invoke(engine());
}

void InvokeEventsOnActivation::OnDisable() {
  onDeactivateEvent.invoke(engine());
}

void reflect(engine::ClassBuilder<InvokeEventsOnActivation>& c) {
  c.field("onActivateEvent", &InvokeEventsOnActivation::onActivateEvent)
      .field("onDeactivateEvent", &InvokeEventsOnActivation::onDeactivateEvent);
}

}  // namespace presentation
