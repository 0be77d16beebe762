#include "platform/lifecycle.h"

#include "engine/engine.h"
#include "engine/reflection.h"

namespace platform {

namespace {

const char* const kPauseHandler = "PauseButton";
const char* const kResumeHandler = "ResumeButton";
const char* const kPausePanel = "pausePanel";

// The scene's first active controller with a pause of its own.
engine::Component* sceneController(engine::Scene& scene) {
  engine::Component* controller = nullptr;
  scene.forEachObject([&](engine::SceneObject& o) {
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
  return controller;
}

bool run(engine::Engine& engine, engine::Component& controller, const char* handler) {
  std::string error;
  engine.dispatch([&] { error = engine::Registry::get().invoke(controller, handler); });
  if (!error.empty()) engine.log().write(std::string(handler) + " for the app: " + error);
  return error.empty();
}

// The controller's pause panel when it names one and can close it.
engine::SceneObject* openPausePanel(engine::Component& controller) {
  const engine::ClassInfo* info = controller.classInfo();
  const engine::FieldInfo* field = info ? info->field(kPausePanel) : nullptr;
  if (!field || !field->type || field->type->kind != engine::Kind::Object ||
      !info->handler(kResumeHandler))
    return nullptr;
  auto* panel = *static_cast<engine::SceneObject**>(field->address(&controller));
  return panel && !panel->destroyed() && panel->activeInHierarchy() ? panel : nullptr;
}

}  // namespace

bool pauseRunningScene(engine::Engine& engine) {
  engine::Scene* scene = engine.scene();
  // A frozen game (paused already, or showing its results) must not get a pause panel on top.
  if (!scene || engine.time().timeScale <= 0) return false;
  engine::Component* controller = sceneController(*scene);
  return controller && run(engine, *controller, kPauseHandler);
}

bool backKey(engine::Engine& engine) {
  engine::Scene* scene = engine.scene();
  engine::Component* controller = scene ? sceneController(*scene) : nullptr;
  if (!controller) return false;
  if (openPausePanel(*controller)) return run(engine, *controller, kResumeHandler);
  return pauseRunningScene(engine);
}

void enterBackground(engine::Engine& engine) {
  pauseRunningScene(engine);
  // The app may be killed in the background without a word: what is written goes to disk now.
  engine.store().commit();
  engine.store().checkpoint();
}

}  // namespace platform
