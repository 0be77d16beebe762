#include "fps/patrol_route.h"

#include "engine/scene.h"
#include "engine/scene_object.h"

namespace fps {

const std::vector<engine::SceneObject*>& PatrolRoute::points() const {
  // Creating, moving or destroying an object anywhere changes the version, so a point added,
  // moved to another route or destroyed is seen at the next call.
  uint64_t now = scene().structureVersion();
  if (points_.structure != now) {
    points_.objects.clear();
    // Destroyed points no longer count; they stay in the child list until the scene ends.
    for (engine::SceneObject* c : object().children())
      if (!c->destroyed()) points_.objects.push_back(c);
    points_.structure = now;
  }
  return points_.objects;
}

size_t PatrolRoute::pointCount() const {
  return points().size();
}

glm::vec3 PatrolRoute::point(size_t i) const {
  const std::vector<engine::SceneObject*>& p = points();
  return i < p.size() ? p[i]->transform.position() : transform().position();
}

engine::SceneObject* PatrolRoute::startPoint() const {
  const std::vector<engine::SceneObject*>& p = points();
  return p.empty() ? nullptr : p.front();
}

}  // namespace fps
