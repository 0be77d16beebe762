/*
 * Turns the object a little each frame, by an angle scaled with the frame's duration.
 */
#include "presentation/rotate_camera.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/reflection.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "maths/portable_rotation.h"

namespace presentation {

void RotateCamera::Update() {
  const float degrees = speed * static_cast<float>(time().deltaTime);
  engine::Transform& t = transform();
  // Multiplying on the right applies the step in the object's own frame. At speed 10, a 0.02 s
  // frame turns it 0.2 degrees.
  t.setLocalRotation(t.localRotation() *
                     maths::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)));
}

void reflect(engine::ClassBuilder<RotateCamera>& c) {
  c.field("speed", &RotateCamera::speed);
}

}  // namespace presentation
