// A patrol route: its children are the points, walked in order and then from the first again.
// The first child is the start point, where an enemy placed on the route stands at first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/component.h"
#include "fps/fresh_on_copy.h"

namespace engine {
class SceneObject;
}

namespace fps {

class PatrolRoute : public engine::Component {
 public:
  size_t pointCount() const;
  // World position of point i (i < pointCount()).
  glm::vec3 point(size_t i) const;
  // The object of point 0, where an enemy placed on the route starts; nullptr without points.
  engine::SceneObject* startPoint() const;
  // The point objects in order, gathered again only when the scene's tree changed (every walking
  // enemy asks for them every frame: one look instead of one per question).
  const std::vector<engine::SceneObject*>& points() const;

 private:
  struct Points {
    std::vector<engine::SceneObject*> objects;
    uint64_t structure = 0;  // the scene's structure version they were gathered at
  };
  mutable FreshOnCopy<Points> points_;
};

}  // namespace fps
