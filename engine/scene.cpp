#include "engine/scene.h"

#include <algorithm>
#include <iterator>
#include <limits>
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
    o.transform.setLocalPosition(src.transform.localPosition());
    o.transform.setLocalRotation(src.transform.localRotation());
    o.transform.setLocalScale(src.transform.localScale());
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
  root.transform.setLocalPosition(position);
  root.transform.setLocalRotation(rotation);

  for (Component* c : maps.made) {
    for (const FieldInfo& f : c->info_->fields) {
      // Only plain members hold references; a field behind accessors holds a plain value.
      if (!f.address) continue;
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
  const uint64_t frame = engine_->time().frameCount;
  if (startedFrame_ != frame) {
    startedFrame_ = frame;
    startedFrom_ = routines_.size();
  }
  Routine r;
  r.handle = routine.release();
  r.object = &owner.object();
  routines_.push_back(r);
  size_t index = routines_.size() - 1;
  const Time& t = engine_->time();
  const double clocks[3] = {t.time, t.realTime, 0};
  engine_->runHooks([&] { step(index, clocks); });
}

// Straight to the coroutine: an exception in its body is caught by its promise, and its
// promise's wait says what comes next (or that it ended).
inline void Scene::step(size_t index, const double* clocks) {
  FrameRoutine::Handle h = routines_[index].handle;
  h.resume();
  Routine& r = routines_[index];  // the step may have started routines
  const SuspendedWait& w = h.promise().wait;
  // Ended by its body, or stopped inside its step (its object switched off).
  if (w.clock == kEnded || r.ended()) [[unlikely]] {
    if (w.clock != kEnded) return;
    if (h.promise().error) routineFailed(r);
    endRoutine(r);
    return;
  }
  r.target = clocks[w.clock] + w.after;
  r.clock = w.clock;
}

void Scene::routineFailed(Routine& r) {
  try {
    std::rethrow_exception(r.handle.promise().error);
  } catch (const std::exception& e) {
    engine_->log().write("error in a routine of " + r.object->path() + ": " + e.what());
  } catch (...) {
    engine_->log().write("error in a routine of " + r.object->path());
  }
}

void Scene::endRoutine(Routine& r) {
  r.clock = kEnded;
  r.target = std::numeric_limits<double>::infinity();
  anyDeadRoutine_ = true;
}

void Scene::stopRoutinesOf(const SceneObject& object) {
  for (Routine& r : routines_)
    if (r.object == &object && !r.ended()) endRoutine(r);
}

inline bool Scene::conditionHolds(const SuspendedWait& w) {
  try {
    return w.condition(w.conditionSelf);
  } catch (const std::exception& e) {
    engine_->log().write(std::string("error: ") + e.what());
  } catch (...) {
    engine_->log().write("error: unknown exception");
  }
  return false;
}

void Scene::resumeRoutines() {
  const Time& t = engine_->time();
  const uint64_t frame = t.frameCount;
  if (passFrame_ == frame) return;
  passFrame_ = frame;
  // Each clock's now, by the clock's number (the time stands still through a frame): a
  // condition's clock is always past its target, an ended routine's never reaches its.
  const double clocks[3] = {t.time, t.realTime, 0};
  const double now[4] = {t.time + kTimeEpsilon, t.realTime + kTimeEpsilon,
                         std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()};
  // Routines started in this frame had their first step in it.
  const size_t n = startedFrame_ == frame ? startedFrom_ : routines_.size();
  // One engine bracket for the whole pass. Leaving it between two steps settles what a step
  // asked for (a Start, a scene switch), and only that: so it is left only when there is some.
  engine_->enterEngineCode();
  for (size_t i = 0; i < n; ++i) {
    const Routine& r = routines_[i];
    if (now[r.clock] < r.target) continue;
    if (r.clock == kUntil) {
      const bool ready = conditionHolds(r.handle.promise().wait);
      if (engine_->settleAsked()) [[unlikely]] {
        engine_->leaveEngineCode();
        if (engine_->scene() != this) return;
        engine_->enterEngineCode();
      }
      // (The condition may have started routines, or ended this one.)
      if (!ready || routines_[i].ended()) continue;
    }
    step(i, clocks);
    if (engine_->settleAsked()) [[unlikely]] {
      engine_->leaveEngineCode();
      if (engine_->scene() != this) return;
      engine_->enterEngineCode();
    }
  }
  engine_->leaveEngineCode();
  if (anyDeadRoutine_) sweepRoutines();
}

void Scene::sweepRoutines() {
  anyDeadRoutine_ = false;
  // Out of the list first: ending a frame runs its locals' destructors, which may switch objects
  // off (stopping routines) or start new ones. The list keeps its order, and the mark of where
  // this frame's starts begin moves with it.
  std::vector<FrameRoutine::Handle> ended;
  size_t kept = 0, startedFrom = startedFrom_;
  for (size_t i = 0; i < routines_.size(); ++i) {
    if (i == startedFrom_) startedFrom = kept;
    if (routines_[i].ended())
      ended.push_back(routines_[i].handle);
    else
      routines_[kept++] = routines_[i];
  }
  if (startedFrom_ >= routines_.size()) startedFrom = kept;
  startedFrom_ = startedFrom;
  routines_.resize(kept);
  for (FrameRoutine::Handle h : ended) h.destroy();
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
  for (const Routine& r : routines_) n += r.ended() ? 0 : 1;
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
