// What the window draws for an object: one box, sphere or capsule of one colour. The game's art is
// made of these, built in code, so nothing is loaded from files.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>

#include "engine/component.h"

namespace engine {

class MeshShape : public Component {
 public:
  int32_t shape = 0;      // a ShapeKind (engine/physics.h): box, sphere, capsule
  glm::vec3 size{1.f};    // box: full extents
  float radius = 0.5f;    // sphere, capsule
  float height = 2.f;     // capsule: total height along local Y
  glm::vec3 center{0.f};  // offset in the object's local space
  glm::vec3 color{0.7f};  // linear RGB, 0..1
};

// Registers the components the renderer reads ("MeshShape"). Idempotent.
void registerRenderTypes();

}  // namespace engine
