#include "engine/mesh_shape.h"

#include "engine/reflection.h"

namespace engine {

void reflect(ClassBuilder<MeshShape>& c) {
  c.field("shape", &MeshShape::shape)
      .field("size", &MeshShape::size)
      .field("radius", &MeshShape::radius)
      .field("height", &MeshShape::height)
      .field("center", &MeshShape::center)
      .field("color", &MeshShape::color)
      .field("pattern", &MeshShape::pattern)
      .field("opacity", &MeshShape::opacity);
}

void reflect(ClassBuilder<PointLight>& c) {
  c.field("color", &PointLight::color)
      .field("intensity", &PointLight::intensity)
      .field("range", &PointLight::range)
      .field("center", &PointLight::center);
}

void reflect(ClassBuilder<Sky>& c) {
  c.field("color", &Sky::color).field("daylight", &Sky::daylight);
}

}  // namespace engine
