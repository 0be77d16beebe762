#include "engine/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/builtin_types.h"
#include "engine/scene_script.h"

namespace engine {

namespace {
// Every engine alive, in the order they were made; engines may end in any order.
std::vector<Engine*>& liveEngines() {
  static auto* engines = new std::vector<Engine*>;  // never freed: an engine may end after exit
  return *engines;
}
}  // namespace

Engine::Engine() : Engine(std::make_unique<FixedStepClock>()) {}

Engine::Engine(std::unique_ptr<Clock> clock) : clock_(std::move(clock)), store_(&ownStore_) {
  registerBuiltinTypes();
  liveEngines().push_back(this);
}

Engine::~Engine() {
  scene_.reset();
  retired_.clear();
  auto& engines = liveEngines();
  engines.erase(std::remove(engines.begin(), engines.end(), this), engines.end());
}

Engine& Engine::current() {
  Engine* e = currentOrNull();
  if (!e) {
    // A caller that can run outside an engine asks currentOrNull(); reaching here is a bug.
    std::fputs("Engine::current(): no engine is running\n", stderr);
    std::abort();
  }
  return *e;
}
Engine* Engine::currentOrNull() {
  return liveEngines().empty() ? nullptr : liveEngines().back();
}

void Engine::setStore(SaveStore* s) {
  store_ = s ? s : &ownStore_;
}

void Engine::removeSystem(EngineSystem* s) {
  auto it = std::find(systems_.begin(), systems_.end(), s);
  if (it == systems_.end()) return;
  size_t k = static_cast<size_t>(it - systems_.begin());
  systems_.erase(it);
  // The walks in progress keep their places among the ones that are left.
  for (SystemWalk* w = systemWalk_; w; w = w->outer) {
    if (k < w->end) --w->end;
    if (k < w->next) --w->next;
  }
}

void Engine::registerScene(const std::string& name, SceneBuilder builder) {
  builders_[name] = std::move(builder);
}

std::vector<std::string> Engine::sceneNames() const {
  std::vector<std::string> out;
  for (const auto& [name, b] : builders_) out.push_back(name);
  return out;
}

bool Engine::loadScene(const std::string& name) {
  if (!hasScene(name)) {
    log_.write("Scene '" + name + "' couldn't be loaded: no scene of that name");
    return false;
  }
  pendingLoad_ = name;
  hasPendingLoad_ = true;
  if (depth_ == 0) settle();
  return true;
}

std::shared_ptr<SceneLoad> Engine::loadSceneAsync(const std::string& name) {
  auto load = std::make_shared<SceneLoad>();
  load->scene_ = name;
  load->framesLeft_ = std::max(1, asyncLoadFrames);
  if (!hasScene(name)) {
    log_.write("Scene '" + name + "' couldn't be loaded: no scene of that name");
    load->failed_ = true;
    return load;
  }
  // One load at a time: a second one asked for meanwhile (a button pressed twice) is refused, so
  // the scene is never loaded twice and the first load's routine still sees it through.
  if (pendingAsync_) {
    log_.write("Scene '" + name + "' couldn't be loaded: '" + pendingAsync_->scene_ +
               "' is loading already");
    load->failed_ = true;
    return load;
  }
  pendingAsync_ = load;
  return load;
}

void Engine::pollAsyncLoad() {
  if (!pendingAsync_) return;
  SceneLoad& l = *pendingAsync_;
  if (l.framesLeft_ > 0) {
    --l.framesLeft_;
    int total = std::max(1, asyncLoadFrames);
    // Like most engines, loading stops at 0.9 until the scene may be activated.
    l.progress_ = 0.9f * static_cast<float>(total - l.framesLeft_) / static_cast<float>(total);
    return;
  }
  if (!l.allowSceneActivation) return;
  auto load = std::move(pendingAsync_);
  pendingAsync_.reset();
  uint64_t before = generation_;
  pendingLoad_ = load->scene_;
  hasPendingLoad_ = true;
  settle();
  if (generation_ != before) {
    load->progress_ = 1.f;
    load->done_ = true;
  } else {
    load->failed_ = true;
  }
}

void Engine::logFailure(const std::exception* e) {
  log_.write(e ? std::string("error: ") + e->what() : std::string("error: unknown exception"));
}

void Engine::runHooks(const std::function<void()>& fn) {
  if (depth_ > 0) {
    fn();
    return;
  }
  ++depth_;
  try {
    fn();
  } catch (...) {
    --depth_;
    throw;
  }
  --depth_;
  if (hasPendingLoad_) settle();
}

void Engine::settle() {
  for (;;) {
    if (hasPendingLoad_) {
      hasPendingLoad_ = false;
      switchTo(pendingLoad_);
      continue;
    }
    if (!scene_) break;
    SceneScript* s = scene_->popStart();
    if (!s) {
      startsQueued_ = false;
      break;
    }
    ++depth_;
    guard([&] { s->Start(); });
    --depth_;
  }
  if (!inFrame_) retired_.clear();
}

void Engine::switchTo(const std::string& name) {
  auto it = builders_.find(name);
  if (it == builders_.end()) {
    log_.write("Scene '" + name + "' couldn't be loaded: no scene of that name");
    return;
  }
  auto fresh = std::make_unique<Scene>(*this, name);
  if (onSceneCreated) onSceneCreated(*fresh);
  std::string error;
  bool ok = false;
  try {
    ok = it->second(*fresh, error);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (!ok) {
    log_.write("Scene '" + name + "' couldn't be loaded: " + error);
    return;
  }
  // A store that throws is a broken store, not a reason to keep the old scene. A scene change is
  // where the store folds its journal into the file, never inside a frame's commit.
  guard([&] {
    store_->commit();
    store_->checkpoint();
  });
  for (EngineSystem* s : systems_) s->sceneChanging();
  // Any switch ends a pending asynchronous load; one for this very scene has got what it asked
  // for, and activating it later would build the scene a second time.
  if (pendingAsync_) {
    if (pendingAsync_->scene_ == name) {
      pendingAsync_->progress_ = 1.f;
      pendingAsync_->done_ = true;
    }
    pendingAsync_.reset();
  }
  if (scene_) retired_.push_back(std::move(scene_));
  scene_ = std::move(fresh);
  ++generation_;
  ++depth_;
  guard([&] { scene_->bringToLife(); });
  --depth_;
}

void Engine::step() {
  advance(clock_->nextFrameSeconds());
}

void Engine::advance(double realDt) {
  inFrame_ = true;
  constexpr double kLongestFrame = 10.0;
  if (!(realDt >= 0)) {
    log_.write("frame time " + std::to_string(realDt) +
               " is not a valid frame time; the frame counts as 0 s");
    realDt = 0;
  } else if (realDt > kLongestFrame) {
    log_.write("frame time " + std::to_string(realDt) + " s was clamped to 10 s");
    realDt = kLongestFrame;
  }
  time_.advance(realDt);
  pollAsyncLoad();
  settle();  // starts queued by code outside the engine (a test, the driver)
  {
    struct Walk {
      SystemWalk*& head;
      SystemWalk walk;
      Walk(SystemWalk*& h, size_t count) : head(h), walk{0, count, h} { head = &walk; }
      ~Walk() { head = walk.outer; }
    } w(systemWalk_, systems_.size());
    while (w.walk.next < w.walk.end && scene_) {
      EngineSystem* s = systems_[w.walk.next++];
      dispatch([&] { s->step(time_.deltaTime); });
    }
  }
  if (Scene* sc = scene_.get()) {
    // The frame's scripts as they stand now: one started during the loop waits for the next.
    // (The list's storage is borrowed from the engine, so a frame allocates nothing.)
    std::vector<SceneScript*> scripts;
    scripts.swap(frameScripts_);
    scripts.clear();
    for (SceneScript* s : sc->updateScripts())
      if (s->started() && s->object().activeInHierarchy()) scripts.push_back(s);
    for (SceneScript* s : scripts) {
      if (scene_.get() != sc) break;
      if (!s->enabled || !s->object().activeInHierarchy()) continue;
      dispatch([&] { s->Update(); });
    }
    scripts.clear();
    frameScripts_.swap(scripts);
    if (scene_.get() == sc) sc->resumeRoutines();
    if (scene_.get() == sc) sc->runDueCalls();
  }
  guard([&] { store_->commit(); });
  inFrame_ = false;
  retired_.clear();
}

}  // namespace engine
