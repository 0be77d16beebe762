// Position, rotation and scale of a SceneObject, local to its parent. Units: metres, radians.
//
// The world pose is cached. A change is spotted by comparing the local values and the parent's
// pose version with the ones the cache was built from, so code may keep writing the local fields
// directly; a parent's change reaches every child through its version.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class SceneObject;

class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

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

  // Changes whenever the world pose (or scale) changes, and only then; never the same number for
  // two different poses of one transform. Physics uses it to sync only what moved.
  uint64_t poseVersion() const;
  // The same for the world scale alone (a collider's shape depends on it, its pose does not).
  uint64_t scaleVersion() const;
  // Both at once (one look at the cache).
  void versions(uint64_t& pose, uint64_t& scale) const {
    refresh();
    pose = version_;
    scale = scaleVersion_;
  }

  SceneObject& object() const { return *owner_; }
  Transform* parent() const;
  size_t childCount() const;
  Transform& child(size_t i) const;  // i must be < childCount()

 private:
  friend class SceneObject;
  // Rebuilds the cache when this or an ancestor changed since it was built.
  void refresh() const;

  SceneObject* owner_;
  mutable glm::mat4 world_{1.f};
  mutable glm::quat worldRotation_{1.f, 0.f, 0.f, 0.f};
  mutable glm::vec3 cachedPosition_{0.f};
  mutable glm::quat cachedRotation_{1.f, 0.f, 0.f, 0.f};
  mutable glm::vec3 cachedScale_{1.f};
  mutable const Transform* cachedParent_ = nullptr;
  mutable uint64_t parentVersion_ = 0;
  mutable uint64_t version_ = 0;  // 0: never built
  mutable uint64_t parentScaleVersion_ = 0;
  mutable uint64_t scaleVersion_ = 0;
};

}  // namespace engine
