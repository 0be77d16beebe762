// A patrol route: its children are the points, walked in order and then from the first again.
// The first child is the start point, where an enemy placed on the route stands at first.
#pragma once

#include <cstddef>
#include <glm/glm.hpp>

#include "engine/component.h"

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
};

}  // namespace fps
