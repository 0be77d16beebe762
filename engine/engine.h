// The engine: one scene at a time, the frame loop, time, and the services scripts use.
//
// Frame order: time advances; a finished asynchronous load is activated; systems step (physics,
// with trigger hooks); every script's Update; routines resume; due delayed calls run; the frame's
// store writes are committed. Starts of newly activated scripts run whenever the code that
// activated them returns to the engine.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/save_store.h"
#include "engine/scene.h"
#include "engine/services.h"
#include "engine/time.h"
#include "engine/ui.h"

namespace engine {

// Fills a fresh scene; returns false with an error text when the content is bad.
using SceneBuilder = std::function<bool(Scene&, std::string& error)>;

// An asynchronous scene load, polled by its routine once a frame.
class SceneLoad {
 public:
  const std::string& sceneName() const { return scene_; }
  float progress() const { return progress_; }  // 0..1
  bool isDone() const { return done_; }
  // The scene is unknown or its content could not be built: it will never be done.
  bool failed() const { return failed_; }
  bool allowSceneActivation = false;

 private:
  friend class Engine;
  std::string scene_;
  float progress_ = 0;
  bool done_ = false;
  bool failed_ = false;
  int framesLeft_ = 0;
};

// Something the engine steps every frame before the scripts' Update (physics).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void step(double scaledDt) = 0;
  virtual void sceneChanging() {}  // the current scene is about to be destroyed
};

struct Screen {
  int width = 1280;
  int height = 720;
  // The player's render scale (0.5 to 1): the share of these pixels the 3D world is drawn at.
  float renderScale = 1.f;
};

class Engine {
 public:
  Engine();
  explicit Engine(std::unique_ptr<Clock> clock);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  // The engine the scripts run in (the last one made). Tests make one per test. current() stops
  // the program with a message when there is none; code that may run without one asks
  // currentOrNull().
  static Engine& current();
  static Engine* currentOrNull();

  // --- scenes ----------------------------------------------------------------------------
  void registerScene(const std::string& name, SceneBuilder builder);
  bool hasScene(const std::string& name) const { return builders_.count(name) > 0; }
  std::vector<std::string> sceneNames() const;
  Scene* scene() const { return scene_.get(); }
  // Load at once. From inside a script the switch happens as soon as the running handler,
  // hook or routine step returns; nothing of the leaving scene runs after that.
  // Returns false (and logs) for an unknown scene or bad content; the old scene then stays.
  bool loadScene(const std::string& name);
  // Starts an asynchronous load. Only one runs at a time: while one is under way another is
  // refused (logged, and the returned load has failed).
  std::shared_ptr<SceneLoad> loadSceneAsync(const std::string& name);
  int asyncLoadFrames = 6;  // how many frames an asynchronous load takes
  uint64_t sceneGeneration() const { return generation_; }

  // --- the loop --------------------------------------------------------------------------
  void step();                  // one frame with the clock's length
  void advance(double realDt);  // one frame of the given real length
  void runFrames(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  // Runs engine-originated code (a handler, hook, routine step): exceptions are logged, not
  // thrown, and deferred starts and scene switches happen once the outermost call returns.
  // (A template, so that the frame's many calls build no std::function.)
  template <class F>
  void dispatch(F&& fn) {
    ++depth_;
    guard(fn);
    if (--depth_ == 0 && settleDue()) settle();
  }
  bool inDispatch() const { return depth_ > 0; }
  // Runs script hooks reached from outside engine-originated code (a test, the driver or the
  // platform calling setActive, click, StartRoutine, ...). Exceptions pass through unchanged, and
  // so does the timing of starts; only a scene switch asked for inside waits until `fn` returns,
  // so that the leaving scene is not freed under its own running hooks.
  void runHooks(const std::function<void()>& fn);
  // A scene switch was asked for and waits for the running code to return to the engine.
  bool sceneLoadPending() const { return hasPendingLoad_; }
  // Engine side, for code run in a tight loop (a routine's step, a wait's condition): brackets it
  // like dispatch does, without dispatch's wrapping; the code must not throw. Deferred starts and
  // scene switches happen at the outermost leave.
  void enterEngineCode() { ++depth_; }
  void startQueued() { startsQueued_ = true; }  // a scene queued a Start (Scene::queueStart)
  void leaveEngineCode() {
    if (--depth_ == 0 && settleDue()) settle();
  }
  // Whether leaving the outermost bracket now would settle anything (a start or a scene switch
  // was asked for): while it would not, a caller may keep its bracket open for the next step.
  bool settlePending() const { return settleDue(); }
  // The part of it that code run inside a bracket can change (the retired scenes change only
  // when settling): what a routine pass checks between two steps.
  bool settleAsked() const { return hasPendingLoad_ | startsQueued_; }

  Time& time() { return time_; }
  SaveStore& store() { return *store_; }
  void setStore(SaveStore* s);  // not owned; nullptr → an in-memory store of the engine's own
  Audio& audio() { return audio_; }
  Input& input() { return input_; }
  AppServices& app() { return *app_; }
  void setApp(AppServices* a) { app_ = a ? a : &ownApp_; }
  Random& random() { return random_; }
  SpriteLibrary& sprites() { return sprites_; }
  Log& log() { return log_; }
  Screen& screen() { return screen_; }
  void addSystem(EngineSystem* s) { systems_.push_back(s); }
  void removeSystem(EngineSystem* s);
  // Called for every scene made (before it is filled): lets systems attach per-scene state.
  std::function<void(Scene&)> onSceneCreated;

 private:
  void switchTo(const std::string& name);
  bool settleDue() const {
    return hasPendingLoad_ || startsQueued_ || (!inFrame_ && !retired_.empty());
  }
  void settle();
  // Runs `fn`; an exception is logged ("error: ..."), not thrown.
  template <class F>
  void guard(F&& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      logFailure(&e);
    } catch (...) {
      logFailure(nullptr);
    }
  }
  void logFailure(const std::exception* e);
  void pollAsyncLoad();

  std::unique_ptr<Clock> clock_;
  Time time_;
  MemoryStore ownStore_;
  SaveStore* store_;
  Audio audio_;
  Input input_;
  AppServices ownApp_;
  AppServices* app_ = &ownApp_;
  Random random_;
  SpriteLibrary sprites_;
  Log log_;
  Screen screen_;
  std::vector<EngineSystem*> systems_;
  // A frame's walk over the systems, by index (a copy of the list would allocate every frame):
  // one removed during the walk is not stepped after it, one added waits for the next frame.
  // Chained, for a frame run from inside a system's step.
  struct SystemWalk {
    size_t next = 0;  // the next one to step
    size_t end = 0;   // one past the last that was there when the walk began
    SystemWalk* outer = nullptr;
  };
  SystemWalk* systemWalk_ = nullptr;
  std::vector<SceneScript*> frameScripts_;  // reused by every frame
  std::map<std::string, SceneBuilder> builders_;
  std::unique_ptr<Scene> scene_;
  std::vector<std::unique_ptr<Scene>> retired_;  // replaced scenes, freed once nothing runs
  bool inFrame_ = false;
  std::shared_ptr<SceneLoad> pendingAsync_;
  std::string pendingLoad_;
  bool hasPendingLoad_ = false;
  bool startsQueued_ = false;  // a Start may wait in the scene's queue
  uint64_t generation_ = 0;
  int depth_ = 0;
};

}  // namespace engine
