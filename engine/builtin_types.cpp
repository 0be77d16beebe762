// The engine's registration: which of its components the registry knows, under which names. Each
// class's fields are in the reflect function beside it.
#include "engine/builtin_types.h"

#include <mutex>

#include "engine/audio.h"
#include "engine/event_trigger.h"
#include "engine/mesh_shape.h"
#include "engine/physics.h"
#include "engine/physics_vehicle.h"
#include "engine/reflection.h"
#include "engine/ui.h"

namespace engine {

void registerBuiltinTypes() {
  // The Engine constructor calls this for each engine made; the flag lets the body run once per
  // process, and a thread arriving meanwhile waits until it has finished.
  static std::once_flag once;
  std::call_once(once, [] {
    Registry& r = Registry::get();
    r.add<RectTransform>("RectTransform");
    r.add<Label>("Label");
    r.add<Image>("Image");
    r.add<SpriteRenderer>("SpriteRenderer");
    r.add<EventTrigger>("EventTrigger");
    r.add<Button>("Button");
    r.add<Slider>("Slider");
    r.add<Camera>("Camera");
    r.add<AudioSource>("AudioSource");
  });
}

// The Engine constructor doesn't call this one. Its flag is its own, so the physics group can be
// registered with or without the others, in any order.
void registerPhysicsTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    Registry& r = Registry::get();
    r.add<Collider>("Collider");
    r.add<RigidBody>("RigidBody");
    r.add<Joint>("Joint");
    r.add<CharacterController>("CharacterController");
    r.add<RaycastVehicle>("RaycastVehicle");
  });
}

// May run after lookups have begun: classInfoOf doesn't cache a missing entry, so it asks the
// registry again next time.
void registerRenderTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    Registry& r = Registry::get();
    r.add<MeshShape>("MeshShape");
    r.add<PointLight>("PointLight");
    r.add<Sky>("Sky");
  });
}

}  // namespace engine
