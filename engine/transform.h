// Position, rotation and scale of a SceneObject, local to its parent. Units: metres, radians.
//
// The world pose is cached. The local values are written through their setters, which mark the
// transform and its subtree stale (a transform already stale has a stale subtree, so a walk ends
// there); reading a pose that is not stale is one flag test, however deep the transform sits.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class SceneObject;

// Told when a transform it watches may have moved: the transform or an ancestor was written or
// re-parented while its pose was up to date (a transform already out of date has told already).
// Physics keeps its list of what to sync this way.
class TransformWatch {
 public:
  virtual void transformMoved() = 0;

 protected:
  ~TransformWatch() = default;

 private:
  friend class Transform;
  TransformWatch* nextWatch_ = nullptr;
};

class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  // A write marks the subtree stale (a rebuild that finds the same values keeps the versions).
  // Inline: scripts write poses every frame.
  const glm::vec3& localPosition() const { return localPosition_; }
  void setLocalPosition(const glm::vec3& p) { write(localPosition_, p); }
  const glm::quat& localRotation() const { return localRotation_; }
  void setLocalRotation(const glm::quat& q) { write(localRotation_, q); }
  const glm::vec3& localScale() const { return localScale_; }
  void setLocalScale(const glm::vec3& s) { write(localScale_, s); }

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

  // A watch stays until it is taken away; it must be taken away before it ends.
  void watch(TransformWatch& w);
  void unwatch(TransformWatch& w);

  SceneObject& object() const { return *owner_; }
  Transform* parent() const;
  size_t childCount() const;
  Transform& child(size_t i) const;  // i must be < childCount()

 private:
  friend class SceneObject;
  // Rebuilds the cache when this or an ancestor changed since it was built.
  void refresh() const {
    if (stale_) rebuild();
  }
  void rebuild() const;
  // Marks this transform and everything below it stale (a write, or a new parent).
  void invalidate();
  template <class T>
  void write(T& field, const T& value) {
    field = value;
    if (!stale_) invalidate();
  }

  SceneObject* owner_;
  TransformWatch* watches_ = nullptr;
  glm::vec3 localPosition_{0.f};
  glm::quat localRotation_{1.f, 0.f, 0.f, 0.f};
  glm::vec3 localScale_{1.f};
  mutable bool stale_ = true;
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
