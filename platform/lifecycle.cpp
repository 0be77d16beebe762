#include "platform/lifecycle.h"

#include "engine/engine.h"
#include "engine/reflection.h"

namespace platform {

namespace {
const char* const kPauseHandler = "PauseButton";
}

bool pauseRunningScene(engine::Engine& engine) {
  engine::Scene* scene = engine.scene();
  // A frozen game (paused already, or showing its results) must not get a pause panel on top.
  if (!scene || engine.time().timeScale <= 0) return false;
  engine::Component* controller = nullptr;
  scene->forEachObject([&](engine::SceneObject& o) {
    if (controller || o.destroyed() || !o.activeInHierarchy()) return;
    for (const auto& c : o.components()) {
      if (!c->enabled) continue;
      const engine::ClassInfo* info = engine::Registry::get().find(c->className());
      if (info && info->handler(kPauseHandler)) {
        controller = c.get();
        return;
      }
    }
  });
  if (!controller) return false;
  std::string error;
  engine.dispatch([&] { error = engine::Registry::get().invoke(*controller, kPauseHandler); });
  if (!error.empty()) engine.log().write("background pause: " + error);
  return error.empty();
}

void enterBackground(engine::Engine& engine) {
  pauseRunningScene(engine);
  engine.store().commit();
}

}  // namespace platform
