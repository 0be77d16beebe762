#include "platform/lifecycle.h"

#include <iterator>
#include <utility>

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

namespace {

// The events handled on the game's thread, in the order runPending does them.
constexpr uint32_t kHandled[] = {SDL_APP_WILLENTERBACKGROUND, SDL_APP_DIDENTERFOREGROUND,
                                 SDL_APP_LOWMEMORY, SDL_APP_TERMINATING};

uint32_t bitOf(uint32_t type) {
  for (uint32_t i = 0; i < std::size(kHandled); ++i)
    if (kHandled[i] == type) return 1u << i;
  return 0;
}

}  // namespace

AppLifecycle::AppLifecycle(engine::Engine& engine, Hooks hooks)
    : engine_(engine), hooks_(std::move(hooks)), gameThread_(SDL_ThreadID()) {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) {
    // A runner without a window keeps the default answer to Ctrl-C and SIGTERM (SDL would turn
    // them into a quit event nobody reads).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    startedEvents_ = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
  }
  SDL_AddEventWatch(&AppLifecycle::watch, this);
}

AppLifecycle::~AppLifecycle() {
  SDL_DelEventWatch(&AppLifecycle::watch, this);
  if (startedEvents_) SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

int SDLCALL AppLifecycle::watch(void* self, SDL_Event* event) {
  auto* me = static_cast<AppLifecycle*>(self);
  const uint32_t type = event->type;
  switch (type) {
    case SDL_APP_DIDENTERBACKGROUND:
      me->background_ = true;  // a flag only: safe from any thread
      break;
    case SDL_APP_WILLENTERFOREGROUND:
      me->background_ = false;
      break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
    case SDL_APP_LOWMEMORY:
    case SDL_APP_TERMINATING:
      if (SDL_ThreadID() == me->gameThread_) {
        me->handle(type);
      } else {
        // Never the game from another thread: its next pump does it. The frames stop at once.
        if (type == SDL_APP_WILLENTERBACKGROUND) me->background_ = true;
        me->pending_ |= bitOf(type);
      }
      break;
    default:
      break;
  }
  return 1;
}

void AppLifecycle::handle(uint32_t type) {
  switch (type) {
    case SDL_APP_WILLENTERBACKGROUND:
      if (hooks_.enteringBackground) hooks_.enteringBackground();
      pauseRunningScene(engine_);
      writeStore();
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      if (hooks_.enteredForeground) hooks_.enteredForeground();
      if (dropPending_) dropCachesNowOrLater();
      break;
    case SDL_APP_LOWMEMORY:
      writeStore();
      dropCachesNowOrLater();
      break;
    case SDL_APP_TERMINATING:
      writeStore();
      break;
    default:
      break;
  }
}

void AppLifecycle::runPending() {
  uint32_t bits = pending_.exchange(0);
  for (uint32_t type : kHandled)
    if (bits & bitOf(type)) handle(type);
  if (dropPending_ && !background_) dropCachesNowOrLater();
}

void AppLifecycle::writeStore() {
  engine_.store().commit();
  engine_.store().checkpoint();
  ++storeWrites_;
}

void AppLifecycle::dropCachesNowOrLater() {
  dropPending_ = background_.load();
  if (!dropPending_ && hooks_.dropCaches) hooks_.dropCaches();
}

}  // namespace platform
