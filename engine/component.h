// Base of everything attached to a SceneObject: engine components and game scripts alike.
#pragma once

#include <string>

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

  SceneObject& object() const { return *object_; }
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

}  // namespace engine
