#include "fps/hit_scan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/ray_shapes.h"
#include "engine/scene_object.h"
#include "fps/enemy_agent.h"

namespace fps {

namespace {

constexpr int kMaxLookThrough = 8;  // a ray going between the parts of this many enemies stops
constexpr float kMinDim = 0.005f;   // as the physics world builds shapes

struct ShapePose {
  glm::vec3 centre;
  glm::quat rotation;
  glm::vec3 scale;
};

ShapePose poseOf(const engine::Collider& c) {
  const engine::Transform& t = c.object().transform;
  glm::mat4 m = t.localToWorld();
  ShapePose p;
  p.centre = glm::vec3(m * glm::vec4(c.center(), 1.f));
  p.rotation = t.rotation();
  for (int i = 0; i < 3; ++i) {
    float s = glm::length(glm::vec3(m[i]));
    p.scale[i] = std::isfinite(s) && s > 0.f ? s : 1.f;
  }
  return p;
}

float positive(float v, float fallback) {
  return std::isfinite(v) && v >= 0.f ? std::max(v, kMinDim) : fallback;
}

}  // namespace

WorldShape worldShape(const engine::Collider& c) {
  WorldShape w;
  w.kind = c.shape();
  ShapePose p = poseOf(c);
  switch (static_cast<engine::ShapeKind>(c.shape())) {
    case engine::ShapeKind::Sphere:
      w.centre = p.centre;
      w.radius = positive(c.radius() * std::max({p.scale.x, p.scale.y, p.scale.z}), 0.5f);
      break;
    case engine::ShapeKind::Capsule: {
      float r = positive(c.radius() * std::max(p.scale.x, p.scale.z), 0.5f);
      float h = positive(c.height() * p.scale.y, 2.f);
      glm::vec3 axis = p.rotation * glm::vec3(0.f, std::max(0.f, h - 2.f * r) * 0.5f, 0.f);
      w.a = p.centre - axis;
      w.b = p.centre + axis;
      w.radius = r;
      break;
    }
    default: {  // a box, as the physics world builds an unknown shape too
      w.centre = p.centre;
      w.rotation = p.rotation;
      w.inverse = glm::conjugate(p.rotation);
      glm::vec3 half(positive(c.size().x * p.scale.x, 1.f), positive(c.size().y * p.scale.y, 1.f),
                     positive(c.size().z * p.scale.z, 1.f));
      w.half = half * 0.5f;
    }
  }
  switch (static_cast<engine::ShapeKind>(w.kind)) {
    case engine::ShapeKind::Sphere:
      w.boundCentre = w.centre;
      w.boundRadius = w.radius;
      break;
    case engine::ShapeKind::Capsule:
      w.boundCentre = (w.a + w.b) * 0.5f;
      w.boundRadius = glm::length(w.b - w.a) * 0.5f + w.radius;
      break;
    default:
      w.boundCentre = w.centre;
      w.boundRadius = glm::length(w.half);
  }
  // Far more than the rounding of either test, even a few kilometres out.
  w.boundRadius = w.boundRadius * 1.001f + 1e-3f;
  if (!std::isfinite(w.boundRadius)) w.boundRadius = INFINITY;
  return w;
}

bool rayHitsShape(const WorldShape& w, const glm::vec3& origin, const glm::vec3& direction,
                  float& distance, glm::vec3& normal) {
  if (passesWide(w, origin, direction)) return false;
  switch (static_cast<engine::ShapeKind>(w.kind)) {
    case engine::ShapeKind::Sphere: {
      if (!engine::ray_shapes::sphere(origin, direction, w.centre, w.radius, distance))
        return false;
      glm::vec3 n = origin + direction * distance - w.centre;
      normal = glm::dot(n, n) > 0.f ? glm::normalize(n) : -direction;
      return true;
    }
    case engine::ShapeKind::Capsule: {
      if (!engine::ray_shapes::capsule(origin, direction, w.a, w.b, w.radius, distance))
        return false;
      glm::vec3 at = origin + direction * distance;
      glm::vec3 ab = w.b - w.a;
      float len2 = glm::dot(ab, ab);
      float k = len2 > 0.f ? std::clamp(glm::dot(at - w.a, ab) / len2, 0.f, 1.f) : 0.f;
      glm::vec3 n = at - (w.a + ab * k);
      normal = glm::dot(n, n) > 0.f ? glm::normalize(n) : -direction;
      return true;
    }
    default: {
      float leave = 0.f;
      glm::vec3 n(0.f);
      if (!engine::ray_shapes::box(w.inverse * (origin - w.centre), w.inverse * direction, w.half,
                                   distance, leave, n))
        return false;
      normal = w.rotation * n;
      return distance >= 0.f;
    }
  }
}

bool rayHitsShape(const engine::Collider& c, const glm::vec3& origin, const glm::vec3& direction,
                  float& distance, glm::vec3& normal) {
  return rayHitsShape(worldShape(c), origin, direction, distance, normal);
}

namespace {

// One walk of the world: a living enemy's box is looked into where the ray meets it. The part
// the ray crosses first counts at its own distance; a ray between the parts leaves that enemy out
// and goes on to whatever is nearest behind where it entered the box (a wall, a crate, another
// enemy standing inside it). The nearest that counts is the hit.
struct LookInto final : engine::RayLookInto {
  glm::vec3 origin{0.f}, dir{0.f};
  float reach = 0.f;
  // Where the ray enters the boxes of the nearest enemies it went between, nearest first.
  std::array<float, kMaxLookThrough> gaps{};
  int gapCount = 0;

  bool look(engine::RaycastHit& h) override {
    EnemyAgent* enemy = h.object->getComponent<EnemyAgent>();
    if (!enemy || enemy->livingBody() != h.collider) return true;
    float entry = h.distance;
    // Past the kMaxLookThrough-th gap nothing counts (see stoppedBefore), a part inside
    // included.
    if (gapCount == kMaxLookThrough && entry > gaps[kMaxLookThrough - 1]) return false;
    if (enemy->locateHit(origin, dir, h)) return h.distance <= reach;
    // Keeps the kMaxLookThrough nearest entries, in order.
    int i = std::min(gapCount, kMaxLookThrough - 1);
    if (gapCount == kMaxLookThrough && entry >= gaps[static_cast<size_t>(i)]) return false;
    for (; i > 0 && gaps[static_cast<size_t>(i - 1)] > entry; --i)
      gaps[static_cast<size_t>(i)] = gaps[static_cast<size_t>(i - 1)];
    gaps[static_cast<size_t>(i)] = entry;
    gapCount = std::min(gapCount + 1, kMaxLookThrough);
    if (gapCount == kMaxLookThrough) beyond = gaps[kMaxLookThrough - 1];
    return false;
  }

  // A crowd is thick: a ray that went between the parts of kMaxLookThrough enemies before its
  // hit stops there.
  bool stoppedBefore(bool met, const engine::RaycastHit& hit) const {
    return gapCount == kMaxLookThrough && (!met || gaps[kMaxLookThrough - 1] < hit.distance);
  }
};

// hitScan, or with a target the answer to whether its hit is under the target.
bool scan(engine::PhysicsWorld& world, const glm::vec3& origin, const glm::vec3& direction,
          float maxDistance, engine::RaycastHit& hit, const engine::SceneObject* ignore,
          const engine::SceneObject* target) {
  float len = glm::length(direction);
  if (!std::isfinite(len) || len <= 0.f || !(maxDistance > 0.f))
    return target ? world.raycastReaches(*target, origin, direction, maxDistance, hit, ignore)
                  : world.raycast(origin, direction, maxDistance, hit, ignore, false);
  LookInto lookInto;
  lookInto.origin = origin;
  lookInto.dir = direction / len;
  lookInto.reach = maxDistance;
  bool met = target
                 ? world.raycastReaches(*target, origin, lookInto.dir, maxDistance, hit, ignore,
                                        false, &lookInto)
                 : world.raycast(origin, lookInto.dir, maxDistance, hit, ignore, false, &lookInto);
  if (lookInto.stoppedBefore(met, hit)) {
    hit = engine::RaycastHit{};
    return false;
  }
  return met;
}

}  // namespace

bool hitScan(engine::PhysicsWorld& world, const glm::vec3& origin, const glm::vec3& direction,
             float maxDistance, engine::RaycastHit& hit, const engine::SceneObject* ignore) {
  return scan(world, origin, direction, maxDistance, hit, ignore, nullptr);
}

bool hitScanReaches(engine::PhysicsWorld& world, const glm::vec3& origin,
                    const glm::vec3& direction, float maxDistance,
                    const engine::SceneObject& target, const engine::SceneObject* ignore) {
  engine::RaycastHit hit;
  return scan(world, origin, direction, maxDistance, hit, ignore, &target);
}

}  // namespace fps
