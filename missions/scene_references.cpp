/*
 * Tests scene references for mission scripts and logs a missing one; the other two methods go
 * through present.
 */
#include "missions/scene_references.h"

#include "engine/engine.h"
#include "engine/of_scene.h"
#include "engine/scene_object.h"
#include "engine/scene_script.h"
#include "foundation/audio_script.h"

namespace missions {

bool SceneReferences::present(const engine::SceneScript& owner, const void* ref,
                              const std::string& name) {
  if (ref) return true;
  // insert reports true only for a new name. The owner is not part of the key, so scripts sharing
  // one SceneReferences get one line per name between them.
  if (reported_.insert(name).second)
    owner.engine().log().write(owner.className() + " on " + owner.object().path() + " has no " +
                               name + "; what needs it is left out");
  return false;
}

void SceneReferences::switchRef(const engine::SceneScript& owner, engine::SceneObject* o, bool on,
                                const std::string& name) {
  if (present(owner, o, name)) o->setActive(on);
}

foundation::AudioScript* SceneReferences::soundBoard(const engine::SceneScript& owner) {
  foundation::AudioScript* board = engine::ofScene<foundation::AudioScript>(owner.scene());
  // Called for its log line; a null board is still returned to the caller.
  present(owner, board, "sound board (AudioScript)");
  return board;
}

}  // namespace missions
