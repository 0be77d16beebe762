// Runs the handlers bound in the scene when its object is switched on or off: `onActivateEvent`
// each time the object becomes active (also when the scene starts with it active),
// `onDeactivateEvent` each time it becomes inactive. Use it to play a jingle with a dialog, show
// a hint with a panel, and the like. Fields: the two bound event lists, as a Button's onClick.
#pragma once

#include "engine/events.h"
#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"

namespace presentation {

class InvokeEventsOnActivation : public engine::SceneScript {
 public:
  engine::BoundEventList onActivateEvent;
  engine::BoundEventList onDeactivateEvent;

  void OnEnable() override;
  void OnDisable() override;
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<InvokeEventsOnActivation>& c);

}  // namespace presentation
