// Base of everything attached to a SceneObject: engine components and game scripts alike.
#pragma once

#include <atomic>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace engine {

class SceneObject;
class Scene;
class Engine;
struct ClassInfo;
class Transform;

class Component {
 public:
  Component() = default;
  // A copy belongs to no object until it is attached.
  Component(const Component& other) : enabled(other.enabled) {}
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  SceneObject& object() const { return *object_; }  // only once attached
  bool attached() const { return object_ != nullptr; }
  Transform& transform() const;
  Scene& scene() const;
  Engine& engine() const;
  const ClassInfo* classInfo() const { return info_; }
  const std::string& className() const;

  bool enabled = true;

  // Engine components react to their object switching on or off (physics bodies join or leave
  // the world, music starts or stops). Scripts use OnEnable / OnDisable instead.
  virtual void onActivated() {}
  virtual void onDeactivated() {}
  // After the component is attached to an object.
  virtual void onAttached() {}

 private:
  friend class SceneObject;
  friend class Scene;
  SceneObject* object_ = nullptr;
  const ClassInfo* info_ = nullptr;
};

namespace detail {
// The registry's entry for a C++ type, or null while it has none.
const ClassInfo* registeredClass(const std::type_info& type);

// T's entry, looked up once it is there; a class registered late is still found.
template <class T>
const ClassInfo* classInfoOf() {
  static std::atomic<const ClassInfo*> info{nullptr};
  const ClassInfo* i = info.load(std::memory_order_relaxed);
  if (!i) {
    i = registeredClass(typeid(T));
    if (i) info.store(i, std::memory_order_relaxed);
  }
  return i;
}
}  // namespace detail

// The component as a T, or null. For a final class (the engine's own components are) that is a
// compare of the exact type and a static cast, cheap enough for every shape of every frame; for
// a class that may have subclasses (a game script's base), a dynamic cast.
template <class T>
T* componentAs(Component* c) {
  static_assert(std::is_base_of_v<Component, T>);
  if (!c) return nullptr;
  if constexpr (std::is_final_v<T>) {
    // An attached component carries the registry's entry for its exact class, one per class, so
    // two entries are the same class exactly when they are the same entry. Comparing type_infos
    // instead compares their names for every class that is not the one sought.
    if (const ClassInfo* have = c->classInfo())
      if (const ClassInfo* want = detail::classInfoOf<T>())
        return have == want ? static_cast<T*>(c) : nullptr;
    return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
  } else {
    return dynamic_cast<T*>(c);
  }
}
template <class T>
const T* componentAs(const Component* c) {
  return componentAs<T>(const_cast<Component*>(c));
}

}  // namespace engine
