#include "engine/scene.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/scene_script.h"

namespace engine {

namespace {
constexpr double kTimeEpsilon = 1e-9;
}

Scene::Scene(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

Scene::~Scene() {
  // Nothing of an ending scene runs any more: a routine's frame that ends below may switch
  // objects off, but their hooks stay silent and no new routine starts.
  live_ = false;
  // Routines first: their frames may hold references into objects.
  std::vector<Routine> routines = std::move(routines_);
  routines_.clear();
  for (Routine& r : routines)
    if (r.handle) r.handle.destroy();
  routines.clear();
  calls_.clear();
  startQueue_.clear();
  // Children before parents, so that no component outlives the objects it might look at.
  for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) it->get()->components_.clear();
  objects_.clear();
  extensions_.clear();
}

SceneObject& Scene::createObject(const std::string& name, SceneObject* parent) {
  objects_.push_back(std::make_unique<SceneObject>(*this, name));
  SceneObject& o = *objects_.back();
  structureChanged();
  if (parent) {
    o.template_ = parent->template_;
    o.setParentRaw(parent);
  } else {
    roots_.push_back(&o);
  }
  // In a running scene the object is live at once, so scripts added to it get their activation
  // and start like on any other object.
  if (live_) o.notifyActivation();
  return o;
}

SceneObject& Scene::createTemplate(const std::string& name) {
  objects_.push_back(std::make_unique<SceneObject>(*this, name));
  SceneObject& o = *objects_.back();
  o.template_ = true;
  templates_.push_back(&o);
  return o;
}

void Scene::reparent(SceneObject& child, SceneObject* parent) {
  for (SceneObject* p = parent; p; p = p->parent_)
    if (p == &child) return;  // a cycle would make the tree unreachable
  structureChanged();
  if (!child.parent_) roots_.erase(std::remove(roots_.begin(), roots_.end(), &child), roots_.end());
  child.setParentRaw(parent);
  if (!parent) roots_.push_back(&child);
  if (live_) engine_->runHooks([&] { child.visit([](SceneObject& o) { o.notifyActivation(); }); });
}

namespace {
struct CloneMaps {
  std::map<const SceneObject*, SceneObject*> objects;
  std::map<const Component*, Component*> components;
  std::vector<Component*> made;
};
}  // namespace

SceneObject& Scene::instantiate(const SceneObject& original, const glm::vec3& position,
                                const glm::quat& rotation) {
  CloneMaps maps;
  std::function<SceneObject&(const SceneObject&, SceneObject*)> copy =
      [&](const SceneObject& src, SceneObject* parent) -> SceneObject& {
    objects_.push_back(std::make_unique<SceneObject>(*this, src.name_));
    SceneObject& o = *objects_.back();
    if (parent) o.setParentRaw(parent);
    o.tag = src.tag;
    o.activeSelf_ = src.activeSelf_;
    o.transform.localPosition = src.transform.localPosition;
    o.transform.localRotation = src.transform.localRotation;
    o.transform.localScale = src.transform.localScale;
    maps.objects[&src] = &o;
    for (const auto& c : src.components_) {
      const ClassInfo* info = c->info_;
      if (!info || !info->clone)
        throw RegistryError("cannot copy " + src.path() + ": component " +
                            (info ? info->name : std::string("?")) + " is not copyable");
      std::unique_ptr<Component> cc = info->clone(*c);
      cc->info_ = info;
      cc->object_ = &o;
      maps.components[c.get()] = cc.get();
      maps.made.push_back(cc.get());
      o.components_.push_back(std::move(cc));
    }
    for (const SceneObject* ch : src.children_) copy(*ch, &o);
    return o;
  };
  SceneObject& root = copy(original, nullptr);
  roots_.push_back(&root);
  structureChanged();
  root.transform.localPosition = position;
  root.transform.localRotation = rotation;

  for (Component* c : maps.made) {
    for (const FieldInfo& f : c->info_->fields) {
      forEachReference(
          f.type, f.address(static_cast<void*>(c)),
          [&](SceneObject*& ref) {
            auto it = maps.objects.find(ref);
            if (it != maps.objects.end()) ref = it->second;
          },
          [&](Component* ref, const TypeDesc* type, void* slot) {
            auto it = maps.components.find(ref);
            if (it != maps.components.end()) type->setRef(slot, it->second);
          });
    }
  }
  for (Component* c : maps.made) c->onAttached();
  if (live_) engine_->runHooks([&] { objectWentLive(root); });
  return root;
}

void Scene::objectWentLive(SceneObject& root) {
  std::vector<SceneObject*> subtree;
  root.visit([&](SceneObject& o) { subtree.push_back(&o); });
  for (SceneObject* o : subtree)
    for (size_t i = 0; i < o->components_.size(); ++i)
      if (auto* s = dynamic_cast<SceneScript*>(o->components_[i].get()); s && !s->awoken_) {
        s->awoken_ = true;
        s->Awake();
      }
  for (SceneObject* o : subtree) o->notifyActivation();
}

void Scene::destroy(SceneObject& object) {
  if (object.destroyed_) return;
  structureChanged();
  engine_->runHooks([&] {
    object.setActive(false);
    std::vector<SceneObject*> subtree;
    object.visit([&](SceneObject& o) {
      o.destroyed_ = true;
      subtree.push_back(&o);
    });
    // Again: what the deactivation hooks above looked up still counted the subtree.
    structureChanged();
    // A deactivation hook may have switched it back on; destroyed, it is off for good.
    for (SceneObject* o : subtree) o->notifyActivation();
  });
}

SceneObject* Scene::find(const std::string& path) const {
  size_t slash = path.find('/');
  std::string head = path.substr(0, slash);
  for (SceneObject* r : roots_) {
    if (r->name_ != head || r->destroyed_) continue;
    if (slash == std::string::npos) return r;
    if (SceneObject* hit = r->findPath(path.substr(slash + 1))) return hit;
  }
  return nullptr;
}

SceneObject* Scene::findTemplate(const std::string& path) const {
  size_t slash = path.find('/');
  std::string head = path.substr(0, slash);
  for (SceneObject* t : templates_) {
    if (t->name_ != head) continue;
    if (slash == std::string::npos) return t;
    if (SceneObject* hit = t->findPath(path.substr(slash + 1))) return hit;
  }
  return nullptr;
}

void Scene::bringToLife() {
  live_ = true;
  std::vector<SceneObject*> all;
  forEachObject([&](SceneObject& o) { all.push_back(&o); });
  // Hook by hook, so that one broken script (logged) does not keep the rest of the scene from
  // coming to life.
  for (SceneObject* o : all)
    for (size_t i = 0; i < o->components_.size(); ++i)
      if (auto* s = dynamic_cast<SceneScript*>(o->components_[i].get()); s && !s->awoken_) {
        s->awoken_ = true;
        engine_->dispatch([&] { s->Awake(); });
      }
  for (SceneObject* o : all) engine_->dispatch([&] { o->notifyActivation(); });
}

void Scene::queueStart(SceneScript& s) {
  if (s.started_ || s.startQueued_) return;
  s.startQueued_ = true;
  startQueue_.push_back(&s);
  engine_->startQueued();
}

SceneScript* Scene::popStart() {
  while (!startQueue_.empty()) {
    SceneScript* s = startQueue_.front();
    startQueue_.pop_front();
    s->startQueued_ = false;
    // Switched off again before its turn: it starts when it is next switched on.
    if (s->started_ || !s->object().notifiedActive_) continue;
    s->started_ = true;
    return s;
  }
  return nullptr;
}

void Scene::startRoutine(SceneScript& owner, FrameRoutine routine) {
  if (!routine) return;
  if (!owner.object().notifiedActive_) {
    engine_->log().write("Coroutine couldn't be started because " + owner.object().path() +
                         " is inactive");
    return;
  }
  if (!live_) return;  // the scene is ending
  routines_.push_back(Routine{routine.release(), &owner.object()});
  size_t index = routines_.size() - 1;
  engine_->runHooks([&] { runStep(index); });
}

void Scene::runStep(size_t index) {
  // By index: the step may start routines, and the list may grow under it.
  FrameRoutine::Handle h = routines_[index].handle;
  h.resume();
  Routine& r = routines_[index];
  if (h.promise().error) [[unlikely]] {
    routineFailed(r);
    return;
  }
  if (h.done()) {
    r.dead = true;
    anyDeadRoutine_ = true;
    return;
  }
  armWait(r);
}

void Scene::routineFailed(Routine& r) {
  try {
    std::rethrow_exception(r.handle.promise().error);
  } catch (const std::exception& e) {
    engine_->log().write("error in a routine of " + r.object->path() + ": " + e.what());
  } catch (...) {
    engine_->log().write("error in a routine of " + r.object->path());
  }
  r.dead = true;
  anyDeadRoutine_ = true;
}

void Scene::armWait(Routine& r) {
  const Time& t = engine_->time();
  const WaitRequest& w = r.handle.promise().wait;
  r.suspendedFrame = t.frameCount;
  r.kind = w.kind;
  r.condition = nullptr;
  switch (w.kind) {
    case WaitKind::Scaled:
      r.target = t.time + w.seconds;
      break;
    case WaitKind::Real:
      r.target = t.realTime + w.seconds;
      break;
    case WaitKind::Until:
      if (w.condition) {
        r.condition = w.condition.call();
        r.conditionSelf = w.condition.self();
      }
      break;
    default:
      break;
  }
}

void Scene::stopRoutinesOf(const SceneObject& object) {
  for (Routine& r : routines_)
    if (r.object == &object) {
      r.dead = true;
      anyDeadRoutine_ = true;
    }
}

inline bool Scene::conditionHolds(const Routine& r) {
  try {
    return r.condition(r.conditionSelf);
  } catch (const std::exception& e) {
    engine_->log().write(std::string("error: ") + e.what());
  } catch (...) {
    engine_->log().write("error: unknown exception");
  }
  return false;
}

// One step of routine `i`, inside the engine bracket its caller entered, which it leaves.
// Straight to the coroutine: an exception in its body is caught by its promise.
inline void Scene::resumeStep(size_t i) {
  FrameRoutine::Handle h = routines_[i].handle;
  h.resume();
  Routine& r = routines_[i];  // the step may have started routines
  if (h.promise().error) [[unlikely]]
    routineFailed(r);
  else if (h.done()) {
    r.dead = true;
    anyDeadRoutine_ = true;
  } else
    armWait(r);
  engine_->leaveEngineCode();
}

void Scene::resumeRoutines() {
  const Time& t = engine_->time();
  const uint64_t frame = t.frameCount;
  const double scaledNow = t.time + kTimeEpsilon, realNow = t.realTime + kTimeEpsilon;
  size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    const Routine* r = &routines_[i];
    // (An object switched off has stopped its routines already: stopRoutinesOf.)
    if (r->dead) continue;
    if (r->suspendedFrame >= frame) continue;  // suspended during this very frame
    switch (r->kind) {
      case WaitKind::Scaled:
        if (scaledNow < r->target) continue;
        engine_->enterEngineCode();
        break;
      case WaitKind::Real:
        if (realNow < r->target) continue;
        engine_->enterEngineCode();
        break;
      case WaitKind::Until:
        engine_->enterEngineCode();
        if (r->condition) {
          // The condition and the step it lets through share one bracket, unless the condition
          // asked for something that leaving the bracket settles (a start, a scene switch).
          const bool ready = conditionHolds(*r);
          if (engine_->settlePending()) [[unlikely]] {
            engine_->leaveEngineCode();
            if (engine_->scene() != this) return;
            if (!ready || routines_[i].dead) continue;
            engine_->enterEngineCode();
          } else if (!ready || routines_[i].dead) {  // (the condition may have started routines)
            engine_->leaveEngineCode();
            continue;
          }
        }
        break;
      default:  // the next frame
        engine_->enterEngineCode();
        break;
    }
    resumeStep(i);
    if (engine_->scene() != this) return;
  }
  if (anyDeadRoutine_) sweepRoutines();
}

void Scene::sweepRoutines() {
  anyDeadRoutine_ = false;
  // Out of the list first: ending a frame runs its locals' destructors, which may switch objects
  // off (stopping routines) or start new ones.
  std::vector<Routine> dead;
  auto it = std::stable_partition(routines_.begin(), routines_.end(),
                                  [](const Routine& r) { return !r.dead; });
  std::move(it, routines_.end(), std::back_inserter(dead));
  routines_.erase(it, routines_.end());
  for (Routine& r : dead) {
    r.handle.destroy();
    r.handle = {};
  }
}

const std::vector<SceneScript*>& Scene::updateScripts() {
  if (updateScriptsBuilt_ == structure_) return updateScripts_;
  updateScriptsBuilt_ = structure_;
  updateScripts_.clear();
  forEachObject([&](SceneObject& o) {
    for (const auto& c : o.components()) {
      const ClassInfo* info = c->classInfo();
      if (info && !info->hasUpdate) continue;
      if (auto* s = dynamic_cast<SceneScript*>(c.get())) updateScripts_.push_back(s);
    }
  });
  return updateScripts_;
}

size_t Scene::routineCount() const {
  size_t n = 0;
  for (const Routine& r : routines_) n += r.dead ? 0 : 1;
  return n;
}

void Scene::scheduleCall(SceneScript& owner, const std::string& method, double seconds) {
  const ClassInfo* info = owner.classInfo();
  if (!info || !info->handler(method)) {
    engine_->log().write("Trying to Invoke method: " + owner.className() + "." + method +
                         " couldn't be called.");
    return;
  }
  const Time& t = engine_->time();
  calls_.push_back(DelayedCall{&owner, method, t.time + seconds, t.frameCount});
}

void Scene::runDueCalls() {
  const Time& t = engine_->time();
  std::vector<DelayedCall> due;
  auto it = std::stable_partition(calls_.begin(), calls_.end(), [&](const DelayedCall& c) {
    return !(c.scheduledFrame < t.frameCount && t.time + kTimeEpsilon >= c.due);
  });
  due.assign(it, calls_.end());
  calls_.erase(it, calls_.end());
  for (const DelayedCall& c : due) {
    if (c.owner->object().destroyed()) continue;
    engine_->dispatch([&] {
      std::string err = Registry::get().invoke(*c.owner, c.method);
      if (!err.empty()) engine_->log().write(err);
    });
    if (engine_->scene() != this) return;
  }
}

}  // namespace engine
