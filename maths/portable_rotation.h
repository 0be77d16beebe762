// glm's rotation helpers on the portable float functions, for the simulation: the same
// quaternions on every CPU (glm's own call the C library's sin, cos and acos).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "maths/portable_math.h"

namespace maths {

// A turn of `angle` radians about the unit `axis`, as glm::angleAxis.
inline glm::quat angleAxis(float angle, glm::vec3 axis) {
  const float s = maths::sin(angle * 0.5f);
  return glm::quat(maths::cos(angle * 0.5f), axis * s);
}

// The rotation of Euler angles in radians (pitch x, yaw y, roll z), as glm::quat(glm::vec3).
inline glm::quat fromEuler(glm::vec3 radians) {
  const glm::vec3 half = radians * 0.5f;
  const glm::vec3 c{maths::cos(half.x), maths::cos(half.y), maths::cos(half.z)};
  const glm::vec3 s{maths::sin(half.x), maths::sin(half.y), maths::sin(half.z)};
  return glm::quat(c.x * c.y * c.z + s.x * s.y * s.z, s.x * c.y * c.z - c.x * s.y * s.z,
                   c.x * s.y * c.z + s.x * c.y * s.z, c.x * c.y * s.z - s.x * s.y * c.z);
}

// Spherical interpolation the short way round, as glm::slerp.
inline glm::quat slerp(glm::quat from, glm::quat to, float t) {
  float cosTheta = glm::dot(from, to);
  if (cosTheta < 0.f) {
    to = -to;
    cosTheta = -cosTheta;
  }
  if (cosTheta > 1.f - glm::epsilon<float>())  // nearly the same: linear, as the sine vanishes
    return glm::quat(glm::mix(from.w, to.w, t), glm::mix(from.x, to.x, t),
                     glm::mix(from.y, to.y, t), glm::mix(from.z, to.z, t));
  const float angle = maths::acos(cosTheta);
  return (maths::sin((1.f - t) * angle) * from + maths::sin(t * angle) * to) / maths::sin(angle);
}

}  // namespace maths
