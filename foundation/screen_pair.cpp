#include "foundation/screen_pair.h"

#include <string>

#include "engine/engine.h"
#include "engine/scene_object.h"

namespace foundation {

namespace {
// An empty field in the scene file: switch what is there and leave a line for the developer.
void setActive(engine::SceneObject* object, bool active) {
  if (object) {
    object->setActive(active);
  } else if (engine::Engine* e = engine::Engine::currentOrNull()) {
    e->log().write(std::string(active ? "Show" : "Hide") + ": a screen object is missing");
  }
}
}  // namespace

void ShowScreen(engine::SceneObject* panel, engine::SceneObject* scriptObject) {
  setActive(panel, true);
  setActive(scriptObject, true);
}

void HideScreen(engine::SceneObject* panel, engine::SceneObject* scriptObject) {
  setActive(panel, false);
  setActive(scriptObject, false);
}

}  // namespace foundation
