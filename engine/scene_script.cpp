/*
 * Passes a script's requests on: routines and delayed calls go to its scene with the script as
 * their owner, clock and save store come from the engine.
 */
#include "engine/scene_script.h"

#include "engine/engine.h"
#include "engine/scene.h"

namespace engine {

void SceneScript::StartRoutine(FrameRoutine routine) { scene().startRoutine(*this, std::move(routine)); }

void SceneScript::Invoke(const std::string& method, double seconds) {
  scene().scheduleCall(*this, method, seconds);
}

Time& SceneScript::time() const { return engine().time(); }
SaveStore& SceneScript::store() const { return engine().store(); }

}  // namespace engine
