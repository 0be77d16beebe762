// What the window draws for an object: one box, sphere or capsule of one colour, optionally with a
// surface pattern. The game's art is made of these, built in code, so nothing is loaded from files.
#pragma once

#include <cstdint>
#include <string>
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
  // A surface drawn over the colour: "tiles", "concrete", "wood", "metal", "brick", or "medkit"
  // (a white box with a red cross on every face). Empty or unknown: the plain colour.
  std::string pattern;
  // Below 1 the shape is drawn see-through, over the rest of the world (a ghost car).
  float opacity = 1.f;
};

// Registers the components the renderer reads ("MeshShape"). Idempotent.
void registerRenderTypes();

}  // namespace engine
