#include "platform/lifecycle.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/ui.h"
#include "platform/ui_hit.h"

namespace platform {

namespace {

const char* const kPauseHandler = "PauseButton";
const char* const kResumeHandler = "ResumeButton";
const char* const kPausePanel = "pausePanel";
// A controller's objects that are up once its mission has ended: nothing is left to pause then.
const char* const kEndedFields[] = {"gameOverScript", "levelCompleteDialogue",
                                    "levelFailedDialogue"};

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

// The controller's object field `name` when it is set and shown.
engine::SceneObject* shownField(engine::Component& controller, const char* name) {
  const engine::ClassInfo* info = controller.classInfo();
  const engine::FieldInfo* field = info ? info->field(name) : nullptr;
  if (!field || !field->type || field->type->kind != engine::Kind::Object) return nullptr;
  engine::SceneObject* o = nullptr;
  field->read(static_cast<const void*>(&controller),
              [&](const void* v) { o = *static_cast<engine::SceneObject* const*>(v); });
  return o && !o->destroyed() && o->activeInHierarchy() ? o : nullptr;
}

// The controller's pause panel when it names one and can close it.
engine::SceneObject* openPausePanel(engine::Component& controller) {
  const engine::ClassInfo* info = controller.classInfo();
  if (!info || !info->handler(kResumeHandler)) return nullptr;
  return shownField(controller, kPausePanel);
}

bool missionEnded(engine::Component& controller) {
  return std::any_of(std::begin(kEndedFields), std::end(kEndedFields),
                     [&](const char* f) { return shownField(controller, f) != nullptr; });
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A button that goes back, by its icon or its caption. A message dialog's OK is its only way out,
// so back presses it too (every OK in the game's scenes sits alone in such a dialog).
bool goesBack(const engine::Button& button) {
  auto backIcon = [](const engine::Sprite* s) {
    return s && (s->name == "icon.back" || s->name == "icon.close");
  };
  if (backIcon(button.sprite)) return true;
  const engine::SceneObject& o = button.object();
  for (engine::Image* i : o.getComponents<engine::Image>())
    if (backIcon(i->sprite)) return true;
  bool found = false;
  const_cast<engine::SceneObject&>(o).visit([&](engine::SceneObject& child) {
    if (found || !child.activeInHierarchy()) return;
    for (engine::Label* l : child.getComponents<engine::Label>()) {
      std::string t = lower(l->text);
      if (t == "back" || t == "close" || t == "no" || t == "ok" || t == "resume") found = true;
    }
  });
  return found;
}

glm::vec2 screenOf(engine::Engine& engine) {
  return {static_cast<float>(engine.screen().width), static_cast<float>(engine.screen().height)};
}

// The button is where a finger would press it: shown, interactable, nothing drawn over its centre.
bool pressable(const engine::Scene& scene, engine::Button& button, glm::vec2 screen) {
  auto* r = button.object().getComponent<engine::RectTransform>();
  if (!r || !button.enabled || !button.interactable || !button.object().activeInHierarchy())
    return false;
  glm::vec4 p = r->pixelRect(screen);
  return buttonAt(scene, {p.x + p.z / 2, p.y + p.w / 2}, screen) == &button;
}

}  // namespace

bool pauseRunningScene(engine::Engine& engine) {
  engine::Scene* scene = engine.scene();
  // A frozen game (paused already, or showing its results) must not get a pause panel on top.
  if (!scene || engine.time().timeScale <= 0) return false;
  engine::Component* controller = sceneController(*scene);
  // Nor a mission that has ended and runs again behind its results (Next on the last level).
  if (!controller || missionEnded(*controller)) return false;
  return run(engine, *controller, kPauseHandler);
}

BackAction chooseBackAction(engine::Engine& engine) {
  BackAction a;
  engine::Scene* scene = engine.scene();
  if (!scene) return a;
  a.scene = engine.sceneGeneration();
  glm::vec2 screen = screenOf(engine);
  // The topmost is the last in scene order: dialogs draw over the screens under them.
  std::vector<engine::Button*> buttons = scene->findAll<engine::Button>();
  for (auto b = buttons.rbegin(); b != buttons.rend(); ++b)
    if (goesBack(**b) && pressable(*scene, **b, screen)) {
      a.kind = BackAction::Kind::Press;
      a.button = (*b)->object().path();
      return a;
    }
  engine::Component* controller = sceneController(*scene);
  if (controller && openPausePanel(*controller))
    a.kind = BackAction::Kind::Resume;
  else if (controller)
    a.kind = BackAction::Kind::Pause;
  return a;
}

bool runBackAction(engine::Engine& engine, const BackAction& a) {
  engine::Scene* scene = engine.scene();
  if (!scene || a.kind == BackAction::Kind::Nothing || engine.sceneGeneration() != a.scene)
    return false;
  switch (a.kind) {
    case BackAction::Kind::Press: {
      engine::SceneObject* o = scene->find(a.button);
      engine::Button* b = o ? o->getComponent<engine::Button>() : nullptr;
      // It was on top when the key went down; what opened while it was held (the main menu's
      // exit dialog) does not take the press away from it.
      if (!b) return false;
      bool pressed = false;
      engine.dispatch([&] { pressed = b->click(); });
      return pressed;
    }
    case BackAction::Kind::Resume: {
      engine::Component* controller = sceneController(*scene);
      return controller && openPausePanel(*controller) && run(engine, *controller, kResumeHandler);
    }
    case BackAction::Kind::Pause:
      return pauseRunningScene(engine);
    case BackAction::Kind::Nothing:
      break;
  }
  return false;
}

bool backKey(engine::Engine& engine) {
  return runBackAction(engine, chooseBackAction(engine));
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
  SDL_AddEventWatch(&AppLifecycle::watch, this);
}

AppLifecycle::~AppLifecycle() {
  SDL_DelEventWatch(&AppLifecycle::watch, this);
}

int SDLCALL AppLifecycle::watch(void* self, SDL_Event* event) {
  static_cast<AppLifecycle*>(self)->raise(event->type);
  return 1;
}

void AppLifecycle::raise(uint32_t type) {
  switch (type) {
    case SDL_APP_DIDENTERBACKGROUND:
      background_ = true;  // a flag only: safe from any thread
      break;
    case SDL_APP_WILLENTERFOREGROUND:
      background_ = false;
      break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
    case SDL_APP_LOWMEMORY:
    case SDL_APP_TERMINATING:
      if (SDL_ThreadID() == gameThread_) {
        handle(type);
      } else {
        // Never the game from another thread: its next pump does it. The frames stop at once.
        if (type == SDL_APP_WILLENTERBACKGROUND) background_ = true;
        pending_ |= bitOf(type);
      }
      break;
    default:
      break;
  }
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
