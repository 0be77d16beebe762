#include "fps/patrol_route.h"

#include "engine/scene_object.h"

namespace fps {

namespace {
// Destroyed points no longer count; they stay in the child list until the scene ends.
engine::SceneObject* pointObject(const engine::SceneObject& route, size_t i) {
  size_t n = 0;
  for (engine::SceneObject* c : route.children()) {
    if (c->destroyed()) continue;
    if (n++ == i) return c;
  }
  return nullptr;
}
}  // namespace

size_t PatrolRoute::pointCount() const {
  size_t n = 0;
  for (engine::SceneObject* c : object().children()) n += c->destroyed() ? 0 : 1;
  return n;
}

glm::vec3 PatrolRoute::point(size_t i) const {
  engine::SceneObject* p = pointObject(object(), i);
  return p ? p->transform.position() : transform().position();
}

engine::SceneObject* PatrolRoute::startPoint() const {
  return pointObject(object(), 0);
}

}  // namespace fps
