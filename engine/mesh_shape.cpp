#include "engine/mesh_shape.h"

#include <mutex>

#include "engine/reflection.h"

namespace engine {

void registerRenderTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    Registry::get()
        .add<MeshShape>("MeshShape")
        .field("shape", &MeshShape::shape)
        .field("size", &MeshShape::size)
        .field("radius", &MeshShape::radius)
        .field("height", &MeshShape::height)
        .field("center", &MeshShape::center)
        .field("color", &MeshShape::color)
        .field("pattern", &MeshShape::pattern)
        .field("opacity", &MeshShape::opacity);
    Registry::get()
        .add<PointLight>("PointLight")
        .field("color", &PointLight::color)
        .field("intensity", &PointLight::intensity)
        .field("range", &PointLight::range)
        .field("center", &PointLight::center);
    Registry::get().add<Sky>("Sky").field("color", &Sky::color).field("daylight", &Sky::daylight);
  });
}

}  // namespace engine
