// An object of the current scene: name, tag, active flag, transform, children, components.
// Objects are owned by their scene and freed only with it, so a pointer to one stays valid for
// the scene's whole life (a destroyed object is switched off and hidden from every search).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/transform.h"

namespace engine {

class Scene;
class SceneScript;

class SceneObject {
 public:
  SceneObject(Scene& scene, std::string name);
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  ~SceneObject();

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  std::string tag = "Untagged";
  bool compareTag(const std::string& t) const { return tag == t; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  // Runs the activation or deactivation hooks of every affected script at once, inside this call.
  void setActive(bool active);

  Transform transform{*this};

  SceneObject* parent() const { return parent_; }
  const std::vector<SceneObject*>& children() const { return children_; }
  SceneObject* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  SceneObject* findChild(const std::string& name) const;
  // "Panel/Button" relative to this object.
  SceneObject* findPath(const std::string& relativePath) const;
  std::string path() const;

  Scene& scene() const { return *scene_; }
  bool isTemplate() const { return template_; }
  bool destroyed() const { return destroyed_; }

  // Attaches a component. On a live object its creation hook runs at once, then its activation
  // hook when the object is active.
  Component& addComponent(std::unique_ptr<Component> c);
  template <class T, class... A>
  T& addComponent(A&&... args) {
    return static_cast<T&>(addComponent(std::make_unique<T>(std::forward<A>(args)...)));
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* getComponent() const {
    for (const auto& c : components_)
      if (auto* t = componentAs<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = componentAs<T>(c.get())) out.push_back(t);
    return out;
  }
  template <class T>
  T* getComponentInChildren() const;  // this object first, then depth first, active or not
  template <class T>
  T* getComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (T* t = o->getComponent<T>()) return t;
    return nullptr;
  }

  // Pre-order walk of this object and its subtree.
  template <class F>
  void visit(F&& f) {
    f(*this);
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->visit(f);
  }

 private:
  friend class Scene;
  friend class Transform;
  void setParentRaw(SceneObject* p);
  void notifyActivation();

  Scene* scene_;
  std::string name_;
  bool activeSelf_ = true;
  bool notifiedActive_ = false;  // the state the scripts' hooks last saw
  bool template_ = false;
  bool destroyed_ = false;
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* SceneObject::getComponentInChildren() const {
  if (T* t = getComponent<T>()) return t;
  for (SceneObject* c : children_)
    if (T* t = c->getComponentInChildren<T>()) return t;
  return nullptr;
}

}  // namespace engine
