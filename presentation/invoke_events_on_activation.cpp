#include "presentation/invoke_events_on_activation.h"

namespace presentation {

void InvokeEventsOnActivation::OnEnable() {
  onActivateEvent.invoke(engine());
}

void InvokeEventsOnActivation::OnDisable() {
  onDeactivateEvent.invoke(engine());
}

}  // namespace presentation
