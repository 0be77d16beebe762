// Position, rotation and scale of a SceneObject, local to its parent. Units: metres, radians.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class SceneObject;

class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(&owner) {}

  glm::vec3 localPosition{0.f};
  glm::quat localRotation{1.f, 0.f, 0.f, 0.f};
  glm::vec3 localScale{1.f};

  glm::vec3 position() const;  // world
  void setPosition(const glm::vec3& world);
  glm::quat rotation() const;  // world
  void setRotation(const glm::quat& world);
  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
  glm::mat4 localToWorld() const;
  glm::vec3 transformPoint(const glm::vec3& local) const;

  SceneObject& object() const { return *owner_; }
  Transform* parent() const;
  size_t childCount() const;
  Transform& child(size_t i) const;  // i must be < childCount()

 private:
  friend class SceneObject;
  SceneObject* owner_;
};

}  // namespace engine
