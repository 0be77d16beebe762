// Where a ray meets a box, a sphere or a capsule, in closed form. Rays are origin + t * direction
// with a direction of length 1, so t is in metres. A ray that starts inside a shape does not meet
// it (as in most engines: a shot cannot hit what it starts in). The physics world's ray casts and
// the package's hit locations both use these.
#pragma once

#include <glm/glm.hpp>

namespace engine::ray_shapes {

// An axis-aligned box of half extents `half` about the origin; entry and exit distances and the
// entry face's outward normal. False when the ray misses it or it lies behind the origin; true
// with a negative `enter` when the ray starts inside (`leave` is then where it gets out).
bool box(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& half, float& enter,
         float& leave, glm::vec3& normal);
bool sphere(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& centre,
            float radius, float& t);
// The capsule round the segment a-b.
bool capsule(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& a,
             const glm::vec3& b, float radius, float& t);

}  // namespace engine::ray_shapes
