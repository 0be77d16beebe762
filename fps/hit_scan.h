// Rays as shots and sight see the world: a living enemy is one body in the physics world, and a
// ray that meets it is looked through to the body part it crosses first (head, body, limb). A ray
// through a gap between the parts goes on to whatever it meets next, inside the enemy's box or
// behind it.
#pragma once

#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics.h"

namespace fps {

// Nearest non-trigger hit within maxDistance, `ignore`'s subtree skipped, like
// PhysicsWorld::raycast; a hit on a living enemy names the part's object and collider.
bool hitScan(engine::PhysicsWorld& world, const glm::vec3& origin, const glm::vec3& direction,
             float maxDistance, engine::RaycastHit& hit, const engine::SceneObject* ignore);
// Whether hitScan with these arguments hits something under `target` (an object and its
// subtree): the same answer, but a ray that something else stops early costs little.
bool hitScanReaches(engine::PhysicsWorld& world, const glm::vec3& origin,
                    const glm::vec3& direction, float maxDistance,
                    const engine::SceneObject& target, const engine::SceneObject* ignore);

// Where a ray (origin + t * direction, direction of length 1) enters the collider's shape, as
// the physics world builds it; false when it misses or starts inside. `normal` is the surface's.
bool rayHitsShape(const engine::Collider& shape, const glm::vec3& origin,
                  const glm::vec3& direction, float& distance, glm::vec3& normal);

// A collider's shape placed in world space, ready for rays; built from its transform and fields
// as they are now, so it holds until either changes.
struct WorldShape {
  int kind = 0;                            // a ShapeKind; anything unknown is a box
  glm::vec3 centre{0.f};                   // box, sphere
  glm::quat rotation{1.f, 0.f, 0.f, 0.f};  // box
  glm::quat inverse{1.f, 0.f, 0.f, 0.f};   // box: the rotation undone
  glm::vec3 half{0.5f};                    // box: half extents
  glm::vec3 a{0.f}, b{0.f};                // capsule: the segment
  float radius = 0.5f;                     // sphere, capsule
  // A sphere round the whole shape, a little larger than it: a ray that misses it misses the
  // shape, which is most rays through an enemy's box.
  glm::vec3 boundCentre{0.f};
  float boundRadius = INFINITY;
};
WorldShape worldShape(const engine::Collider& shape);
// The quick miss: the ray passes wide of the shape's bounding sphere, or it lies wholly behind
// the origin. The offset from the ray is measured directly (not as |v|^2 - t^2, which cancels far
// out). NaN anywhere leaves it to the exact test.
inline bool passesWide(const WorldShape& w, const glm::vec3& origin, const glm::vec3& direction) {
  glm::vec3 v = w.boundCentre - origin;
  float t = glm::dot(v, direction);
  glm::vec3 off = v - direction * t;
  return glm::dot(off, off) > w.boundRadius * w.boundRadius || t < -w.boundRadius;
}
// rayHitsShape on a shape built beforehand: the same answers to the bit.
bool rayHitsShape(const WorldShape& shape, const glm::vec3& origin, const glm::vec3& direction,
                  float& distance, glm::vec3& normal);

}  // namespace fps
