/*
 * Reaches the scene and engine through the owning object; object_ is dereferenced unchecked, so a
 * component must be attached first.
 */
#include "engine/component.h"

#include "engine/reflection.h"
#include "engine/scene.h"
#include "engine/scene_object.h"

namespace engine {

Transform& Component::transform() const { return object_->transform; }
Scene& Component::scene() const { return object_->scene(); }
Engine& Component::engine() const { return object_->scene().engine(); }

const ClassInfo* detail::registeredClass(const std::type_info& type) {
  return Registry::get().find(std::type_index(type));
}

const std::string& Component::className() const {
  // Static, because the caller gets a reference.
  static const std::string unknown = "?";
  return info_ ? info_->name : unknown;
}

}  // namespace engine
