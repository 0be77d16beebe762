#include "engine/transform.h"

#include <cstring>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene_object.h"

namespace engine {

namespace {
// One counter for every transform, so that a version never repeats (a reparented child cannot
// meet its old parent's number again).
// Equal to the bit (a -0 against a 0 counts as a change): what is reused must be what the full
// rebuild would have made.
template <class T>
bool sameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

uint64_t nextVersion() {
  static uint64_t counter = 0;
  return ++counter;
}
}  // namespace

Transform* Transform::parent() const {
  SceneObject* p = owner_->parent();
  return p ? &p->transform : nullptr;
}

size_t Transform::childCount() const {
  return owner_->children().size();
}
Transform& Transform::child(size_t i) const {
  return owner_->children().at(i)->transform;
}

void Transform::invalidate() {
  // A stale transform's subtree is stale already: its children refresh through it.
  if (stale_) return;
  stale_ = true;
  for (TransformWatch* w = watches_; w; w = w->nextWatch_) w->transformMoved();
  for (SceneObject* c : owner_->children_) c->transform.invalidate();
}

void Transform::watch(TransformWatch& w) {
  w.nextWatch_ = watches_;
  watches_ = &w;
}

void Transform::unwatch(TransformWatch& w) {
  for (TransformWatch** p = &watches_; *p; p = &(*p)->nextWatch_)
    if (*p == &w) {
      *p = w.nextWatch_;
      w.nextWatch_ = nullptr;
      return;
    }
}

void Transform::rebuild() const {
  stale_ = false;
  const Transform* p = parent();
  uint64_t pv = 0, psv = 0;
  if (p) {
    p->refresh();
    pv = p->version_;
    psv = p->scaleVersion_;
  }
  // Bitwise comparison on purpose: any write, even of the same value, is at worst a rebuild.
  if (version_ != 0 && p == cachedParent_ && pv == parentVersion_ &&
      localPosition_ == cachedPosition_ && localRotation_ == cachedRotation_ &&
      localScale_ == cachedScale_)
    return;
  if (version_ != 0 && p == cachedParent_ && pv == parentVersion_ && psv == parentScaleVersion_ &&
      sameBits(localRotation_, cachedRotation_) && sameBits(localScale_, cachedScale_)) {
    // Only the offset changed (a walking enemy): the first three columns and the world rotation
    // are what the same inputs gave last time; the last column is the product's own expression.
    const glm::vec4 t(localPosition_, 1.f);
    world_[3] =
        p ? p->world_[0] * t[0] + p->world_[1] * t[1] + p->world_[2] * t[2] + p->world_[3] * t[3]
          : t;
    cachedPosition_ = localPosition_;
    version_ = nextVersion();
    return;
  }
  // Translation * rotation * scale, written out: the rotation's columns scaled, then the offset.
  glm::mat3 r = glm::mat3_cast(localRotation_);
  glm::mat4 m(glm::vec4(r[0] * localScale_.x, 0.f), glm::vec4(r[1] * localScale_.y, 0.f),
              glm::vec4(r[2] * localScale_.z, 0.f), glm::vec4(localPosition_, 1.f));
  if (version_ == 0 || p != cachedParent_ || psv != parentScaleVersion_ ||
      localScale_ != cachedScale_)
    scaleVersion_ = nextVersion();
  parentScaleVersion_ = psv;
  world_ = p ? p->world_ * m : m;
  worldRotation_ = p ? p->worldRotation_ * localRotation_ : localRotation_;
  cachedPosition_ = localPosition_;
  cachedRotation_ = localRotation_;
  cachedScale_ = localScale_;
  cachedParent_ = p;
  parentVersion_ = pv;
  version_ = nextVersion();
}

uint64_t Transform::poseVersion() const {
  refresh();
  return version_;
}

uint64_t Transform::scaleVersion() const {
  refresh();
  return scaleVersion_;
}

glm::mat4 Transform::localToWorld() const {
  refresh();
  return world_;
}

glm::vec3 Transform::position() const {
  if (!owner_->parent()) return localPosition_;
  refresh();
  return glm::vec3(world_[3]);
}

glm::vec3 Transform::transformPoint(const glm::vec3& local) const {
  refresh();
  return glm::vec3(world_ * glm::vec4(local, 1.f));
}

void Transform::setPosition(const glm::vec3& world) {
  if (Transform* p = parent())
    setLocalPosition(glm::vec3(glm::inverse(p->localToWorld()) * glm::vec4(world, 1.f)));
  else
    setLocalPosition(world);
}

glm::quat Transform::rotation() const {
  if (!owner_->parent()) return localRotation_;
  refresh();
  return worldRotation_;
}

void Transform::setRotation(const glm::quat& world) {
  if (Transform* p = parent())
    setLocalRotation(glm::inverse(p->rotation()) * world);
  else
    setLocalRotation(world);
}

}  // namespace engine
