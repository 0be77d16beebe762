#include "engine/transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene_object.h"

namespace engine {

Transform* Transform::parent() const {
  SceneObject* p = owner_->parent();
  return p ? &p->transform : nullptr;
}

size_t Transform::childCount() const { return owner_->children().size(); }
Transform& Transform::child(size_t i) const { return owner_->children().at(i)->transform; }

glm::mat4 Transform::localToWorld() const {
  glm::mat4 m = glm::translate(glm::mat4(1.f), localPosition) * glm::mat4_cast(localRotation) *
                glm::scale(glm::mat4(1.f), localScale);
  if (Transform* p = parent()) return p->localToWorld() * m;
  return m;
}

glm::vec3 Transform::position() const {
  if (Transform* p = parent()) return p->transformPoint(localPosition);
  return localPosition;
}

glm::vec3 Transform::transformPoint(const glm::vec3& local) const {
  return glm::vec3(localToWorld() * glm::vec4(local, 1.f));
}

void Transform::setPosition(const glm::vec3& world) {
  if (Transform* p = parent())
    localPosition = glm::vec3(glm::inverse(p->localToWorld()) * glm::vec4(world, 1.f));
  else
    localPosition = world;
}

glm::quat Transform::rotation() const {
  if (Transform* p = parent()) return p->rotation() * localRotation;
  return localRotation;
}

void Transform::setRotation(const glm::quat& world) {
  if (Transform* p = parent())
    localRotation = glm::inverse(p->rotation()) * world;
  else
    localRotation = world;
}

}  // namespace engine
