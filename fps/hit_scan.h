// Rays as shots and sight see the world: a living enemy is one body in the physics world, and a
// ray that meets it is looked through to the body part it crosses first (head, body, limb). A ray
// through a gap between the parts goes on to whatever it meets next, inside the enemy's box or
// behind it.
#pragma once

#include <glm/glm.hpp>

#include "engine/physics.h"

namespace fps {

// Nearest non-trigger hit within maxDistance, `ignore`'s subtree skipped, like
// PhysicsWorld::raycast; a hit on a living enemy names the part's object and collider.
bool hitScan(engine::PhysicsWorld& world, const glm::vec3& origin, const glm::vec3& direction,
             float maxDistance, engine::RaycastHit& hit, const engine::SceneObject* ignore);

// Where a ray (origin + t * direction, direction of length 1) enters the collider's shape, as
// the physics world builds it; false when it misses or starts inside. `normal` is the surface's.
bool rayHitsShape(const engine::Collider& shape, const glm::vec3& origin,
                  const glm::vec3& direction, float& distance, glm::vec3& normal);

}  // namespace fps
