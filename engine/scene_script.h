// A game script attached to a SceneObject. Hooks, in the order the engine promises them:
//   Awake       when its object is created (all of a loaded scene's before any Start)
//   OnEnable    each time its object becomes active, at once, inside the activating call
//   Start       once, before its first frame: deferred until the activating code has returned
//               to the engine, and only the first time the object is active
//   Update      every frame
//   OnDisable   each time its object becomes inactive
//   OnTriggerEnter  when a body enters a trigger volume on its object
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/frame_routine.h"

namespace engine {

class Collider;
struct PointerEvent;
class Time;
class SaveStore;

class SceneScript : public Component {
 public:
  SceneScript() = default;
  SceneScript(const SceneScript& o) : Component(o) {}

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnDisable() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnPointerDown(const PointerEvent& /*e*/) {}
  virtual void OnDrag(const PointerEvent& /*e*/) {}
  virtual void OnPointerUp(const PointerEvent& /*e*/) {}

  bool started() const { return started_; }

  // Starts a routine owned by this script's object; its first step runs before this returns.
  // On an inactive object nothing runs (logged).
  void StartRoutine(FrameRoutine routine);
  // Calls this script's own handler `method` by name after `seconds` of scaled time.
  void Invoke(const std::string& method, double seconds);

 protected:
  Time& time() const;
  SaveStore& store() const;

 private:
  friend class Scene;
  friend class SceneObject;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
};

}  // namespace engine
