/*
 * Keeps one object of the scene tree: its own active switch, its components and its links to
 * parent and children. Whether it counts as active also depends on the objects above it, so
 * setActive notifies the whole subtree, and each object compares its state with notifiedActive_,
 * the last state its hooks were told. addComponent takes a newcomer through the same hooks. Both
 * run them through the engine, and only in a live scene and outside templates.
 */
#include "engine/scene_object.h"

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/scene.h"
#include "engine/scene_script.h"

namespace engine {

SceneObject::SceneObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

bool SceneObject::activeInHierarchy() const {
  // One switched-off or destroyed object anywhere up the chain is enough to make this one
  // inactive.
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_ || o->destroyed_) return false;
  return !template_;
}

void SceneObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  if (!scene_->live() || template_) return;
  // Hooks may switch other objects; every object re-checks its own state when its turn comes.
  std::vector<SceneObject*> subtree;
  visit([&](SceneObject& o) { subtree.push_back(&o); });
  scene_->engine().runHooks([&] {
    for (SceneObject* o : subtree) o->notifyActivation();
  });
}

void SceneObject::notifyActivation() {
  bool now = activeInHierarchy();
  if (now == notifiedActive_) return;
  notifiedActive_ = now;
  // Components attached by a hook during this loop get their own notification when attached.
  size_t n = components_.size();
  if (now) {
    // A hook may switch this object again, which changes notifiedActive_ from within; the loop
    // then stops, so later components do not hear of a state that has passed.
    for (size_t i = 0; i < n && notifiedActive_; ++i) {
      Component* c = components_[i].get();
      c->onActivated();
      if (auto* s = dynamic_cast<SceneScript*>(c)) {
        s->OnEnable();
        if (notifiedActive_ && !s->started_) scene_->queueStart(*s);
      }
    }
  } else {
    scene_->stopRoutinesOf(*this);
    for (size_t i = 0; i < n && !notifiedActive_; ++i) {
      Component* c = components_[i].get();
      if (auto* s = dynamic_cast<SceneScript*>(c)) s->OnDisable();
      c->onDeactivated();
    }
  }
}

Component& SceneObject::addComponent(std::unique_ptr<Component> c) {
  // Looked up by the dynamic type, for components that arrive without their class info.
  if (!c->info_) c->info_ = Registry::get().find(std::type_index(typeid(*c)));
  c->object_ = this;
  Component& ref = *c;
  components_.push_back(std::move(c));
  scene_->structureChanged();
  // Runs even when the scene is not live, and before Awake.
  ref.onAttached();
  if (scene_->live() && !template_) {
    scene_->engine().runHooks([&] {
      if (auto* s = dynamic_cast<SceneScript*>(&ref)) {
        s->awoken_ = true;
        s->Awake();
      }
      // A script on an inactive object still gets Awake; OnEnable waits until the object is
      // activated.
      if (notifiedActive_) {
        ref.onActivated();
        if (auto* s = dynamic_cast<SceneScript*>(&ref)) {
          s->OnEnable();
          if (notifiedActive_ && !s->started_) scene_->queueStart(*s);
        }
      }
    });
  }
  return ref;
}

// Looks at direct children only and skips destroyed ones.
SceneObject* SceneObject::findChild(const std::string& name) const {
  for (SceneObject* c : children_)
    if (c->name_ == name && !c->destroyed_) return c;
  return nullptr;
}

SceneObject* SceneObject::findPath(const std::string& relativePath) const {
  const SceneObject* cur = this;
  size_t start = 0;
  while (cur && start <= relativePath.size()) {
    size_t slash = relativePath.find('/', start);
    std::string part = relativePath.substr(start, slash == std::string::npos ? std::string::npos
                                                                            : slash - start);
    cur = cur->findChild(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<SceneObject*>(cur);
}

std::string SceneObject::path() const {
  return parent_ ? parent_->path() + "/" + name_ : name_;
}

// Changes only the links, with no hooks; null makes this object a root.
void SceneObject::setParentRaw(SceneObject* p) {
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = p;
  if (p) p->children_.push_back(this);
  transform.invalidate();  // the world pose now comes through another chain
}

}  // namespace engine
