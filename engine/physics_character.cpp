// The character controller: a kinematic capsule moved by code with convex sweeps against the
// static and kinematic world. Collide-and-slide in three passes (step up, move across, come down)
// so that it climbs small steps, slides along walls and stands on floors.
#include <algorithm>
#include <cmath>

#include "engine/physics_internal.h"
#include "maths/portable_rotation.h"

namespace engine {

using namespace physics_detail;

namespace {

constexpr float kSkin = 0.01f;   // gap kept to surfaces, so the next sweep does not start inside
constexpr float kProbe = 0.04f;  // how far below the feet a floor still counts as stood on
constexpr int kSlideIterations = 4;

// What a character bumps into: solid static and kinematic colliders outside its own subtree.
bool blocks(const Collider* c, const SceneObject* self) {
  if (!c || !c->runtime) return false;
  const BodyKey& k = c->runtime->bodyKey;
  if (k.trigger || k.kind == BodyKind::Dynamic) return false;
  return !isUnder(c->object(), self);
}

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(const btVector3& from, const btVector3& to, const SceneObject* self)
      : ClosestConvexResultCallback(from, to), self_(self), dir_((to - from).normalized()) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
    return blocks(colliderOf(static_cast<btCollisionObject*>(proxy->m_clientObject)), self_);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    btVector3 n = normalInWorld
                      ? r.m_hitNormalLocal
                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // A surface we only touch while moving along or away from it does not stop us.
    if (n.dot(dir_) > -1e-3f) return 1;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
  }
  const SceneObject* self_;
  btVector3 dir_;
};

// A capsule plainly apart from a box: along one of the box's own axes its axis keeps more than
// its radius (and a little slack) from the box. Such a pair can have no penetration, so the
// narrow phase is not asked (a character standing on a floor keeps a skin above it every frame).
bool apartFromBox(const btCollisionObject& capsule, const btCollisionObject& other) {
  const btCollisionShape* cs = capsule.getCollisionShape();
  const btCollisionShape* os = other.getCollisionShape();
  if (cs->getShapeType() != CAPSULE_SHAPE_PROXYTYPE || os->getShapeType() != BOX_SHAPE_PROXYTYPE)
    return false;
  const auto& cap = static_cast<const btCapsuleShape&>(*cs);
  btVector3 h = static_cast<const btBoxShape&>(*os).getHalfExtentsWithMargin();
  const btTransform& boxPose = other.getWorldTransform();
  btVector3 axis(0, 0, 0);
  axis[cap.getUpAxis()] = cap.getHalfHeight();
  btVector3 a = boxPose.invXform(capsule.getWorldTransform() * -axis);
  btVector3 b = boxPose.invXform(capsule.getWorldTransform() * axis);
  btScalar reach = cap.getRadius() + 2e-3f;
  for (int i = 0; i < 3; ++i)
    if (std::min(a[i], b[i]) - h[i] > reach || -h[i] - std::max(a[i], b[i]) > reach) return true;
  return false;
}

struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
  PenetrationCallback(const btCollisionObject* body, const SceneObject* self)
      : body_(body), self_(self) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ContactResultCallback::needsCollision(proxy)) return false;
    auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return blocks(colliderOf(other), self_) && !apartFromBox(*body_, *other);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    float d = cp.getDistance();
    if (d >= -1e-3f || d >= deepest) return 0;
    // The normal points from B to A; we want it pointing away from the other collider.
    btVector3 n = a->getCollisionObject() == body_ ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    if (n.length2() < 1e-8f) return 0;
    deepest = d;
    push = toGlm(n.normalized());
    return 0;
  }
  const btCollisionObject* body_;
  const SceneObject* self_;
  float deepest = 0.f;
  glm::vec3 push{0.f};
};

struct Hit {
  float fraction = 1.f;
  glm::vec3 normal{0.f, 1.f, 0.f};
};

class Sweeper {
 public:
  Sweeper(btCollisionWorld& w, const btConvexShape& s, btRigidBody& body, const SceneObject* self)
      : world_(w), shape_(s), body_(body), self_(self) {}

  bool sweep(const glm::vec3& from, const glm::vec3& move, Hit& hit) const {
    if (glm::dot(move, move) < 1e-12f) return false;
    btTransform a(btQuaternion::getIdentity(), toBt(from));
    btTransform b(btQuaternion::getIdentity(), toBt(from + move));
    SweepCallback cb(a.getOrigin(), b.getOrigin(), self_);
    world_.convexSweepTest(&shape_, a, b, cb);
    if (!cb.hasHit()) return false;
    glm::vec3 n = toGlm(cb.m_hitNormalWorld);
    if (!finite(n) || glm::dot(n, n) < 1e-12f) return false;
    hit.fraction = std::clamp(static_cast<float>(cb.m_closestHitFraction), 0.f, 1.f);
    hit.normal = glm::normalize(n);
    return true;
  }

  // Distance covered along a straight move, stopping a skin short of what it hits.
  float straight(const glm::vec3& from, const glm::vec3& move) const {
    float len = glm::length(move);
    Hit hit;
    if (!sweep(from, move, hit)) return len;
    return std::max(0.f, hit.fraction * len - kSkin);
  }

  // Collide and slide: goes along `move`, stops a skin short of each surface it meets and goes
  // on along that surface with what is left of the move, for a few surfaces at most.
  //   Across: walls and steep slopes deflect the move sideways, walkable slopes lift it; it
  //   stops where what is left would walk back against the wish.
  //   Down: walkable ground ends it (`landed`); anything steeper is slid down, until what is
  //   left no longer goes down.
  enum class Pass { Across, Down };
  glm::vec3 slide(glm::vec3 pos, glm::vec3 move, float cosSlope, Pass pass, bool& landed) const {
    const glm::vec3 wanted = move;
    for (int i = 0; i < kSlideIterations; ++i) {
      float len = glm::length(move);
      if (len < 1e-5f) break;
      glm::vec3 dir = move / len;
      Hit hit;
      if (!sweep(pos, move, hit)) {
        pos += move;
        break;
      }
      float travel = std::max(0.f, hit.fraction * len - kSkin);
      pos += dir * travel;
      glm::vec3 n = hit.normal;
      if (pass == Pass::Down && n.y >= cosSlope) {
        landed = true;
        break;
      }
      if (pass == Pass::Across && n.y < cosSlope && n.y > 0.f) {
        // Too steep to walk up: it is a wall.
        n.y = 0.f;
        float l = glm::length(n);
        if (l < 1e-4f) break;
        n /= l;
      }
      glm::vec3 rest = dir * (len - travel);
      rest -= n * glm::dot(rest, n);
      if (pass == Pass::Across ? glm::dot(rest, wanted) <= 0.f : rest.y >= 0.f) break;
      move = rest;
    }
    return pos;
  }

  // Pushes the capsule out of anything it starts inside (spawned or pushed into a wall). The
  // first test, where a character standing still starts every frame, runs the narrow phase
  // again only when the capsule or what its box reaches moved or changed.
  // False when it was pushed.
  bool recover(glm::vec3& pos, Collider::Runtime& r, btBroadphaseInterface& broadphase,
               std::vector<OverlapSeen>& reached) const {
    bool clear = true;
    for (int i = 0; i < kSlideIterations; ++i) {
      body_.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(pos)));
      PenetrationCallback cb(&body_, self_);
      if (i == 0 && r.recoverSeen.still(broadphase, body_, cb, reached)) {
        cb.deepest = r.recoverDeepest;
        cb.push = r.recoverPush;
      } else {
        world_.contactTest(&body_, cb);
        if (i == 0) {
          r.recoverSeen.keep(body_, reached);
          r.recoverDeepest = cb.deepest;
          r.recoverPush = cb.push;
        }
      }
      if (cb.deepest >= 0.f) break;
      pos += cb.push * (-cb.deepest + kSkin);
      clear = false;
    }
    return clear;
  }

 private:
  btCollisionWorld& world_;
  const btConvexShape& shape_;
  btRigidBody& body_;
  const SceneObject* self_;
};

// What a character's move could touch: the solid bodies it bumps into whose boxes reach the box
// round every place the move can take it, as they are now, in the broadphase's order.
void reachedBy(btBroadphaseInterface& broadphase, const btVector3& lo, const btVector3& hi,
               const SceneObject* self, std::vector<OverlapSeen>& reached) {
  struct Reach : btBroadphaseAabbCallback {
    const SceneObject* self;
    std::vector<OverlapSeen>* reached;
    bool process(const btBroadphaseProxy* proxy) override {
      const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (blocks(colliderOf(obj), self)) reached->push_back(seenOf(*obj));
      return true;
    }
  } reach;
  reach.self = self;
  reach.reached = &reached;
  reached.clear();
  broadphase.aabbTest(lo, hi, reach);
}

bool sameBodies(const std::vector<OverlapSeen>& a, const std::vector<OverlapSeen>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!a[i].same(b[i])) return false;
  return true;
}

}  // namespace

bool PhysicsWorld::Impl::moveCharacter(CharacterController& cc, Collider& col,
                                       const glm::vec3& displacement, bool wasGrounded) {
  checkUnlocked("a character moved");
  Collider::Runtime& r = *col.runtime;
  SceneObject& o = cc.object();
  Transform& t = o.transform;
  glm::vec3 origin = t.position();
  glm::vec3 pos = toGlm(colliderPose(col, BodyKind::Character).getOrigin());
  if (!finite(origin) || !finite(pos)) {
    warnOnce(col, kWarnPose, "CharacterController has a non-finite position; move ignored");
    return false;
  }
  const glm::vec3 offset = pos - origin;
  float slope = std::isfinite(cc.slopeLimit) ? std::clamp(cc.slopeLimit, 0.f, 90.f) : 45.f;
  const float cosSlope = maths::cos(glm::radians(slope)) - 1e-4f;
  const float stepUp = std::isfinite(cc.stepOffset) ? std::clamp(cc.stepOffset, 0.f, 10.f) : 0.f;

  glm::vec3 across(displacement.x, 0.f, displacement.z);
  float vertical = displacement.y;

  // A character standing still makes the same move from the same place every frame: while the
  // bodies it could touch on the way are where and as they were, it ends where it ended then.
  MoveSeen key;
  key.pos = pos;
  key.displacement = displacement;
  key.wasGrounded = wasGrounded;
  key.cosSlope = cosSlope;
  key.stepUp = stepUp;
  key.inputs = r.seen;
  key.shape = r.shape.get();
  {
    float reach = 2.f * (stepUp + std::abs(vertical)) + glm::length(across) + kProbe + kSkin;
    btVector3 lo, hi;
    r.shape->getAabb(btTransform(btQuaternion::getIdentity(), toBt(pos)), lo, hi);
    btVector3 pad(reach + 0.01f, reach + 0.01f, reach + 0.01f);
    reachedBy(*broadphase, lo - pad, hi + pad, &o, moveReached);
  }
  if (r.moveSeenValid && r.moveSeen.sameMove(key) && sameBodies(moveReached, r.moveBodies)) {
    pos = r.moveSeen.end;
    t.setPosition(pos - offset);
    setPose(col, btTransform(btQuaternion::getIdentity(), toBt(pos)), false);
    return r.moveSeen.landed;
  }
  r.moveSeenValid = false;

  // Every shape we build is convex.
  Sweeper s(*world, static_cast<const btConvexShape&>(*r.shape), *r.body, &o);
  bool clear = s.recover(pos, r, *broadphase, overlapReached);

  bool walking = glm::dot(across, across) > 1e-12f;
  // Step up only from the ground: in the air a ledge is not a stair.
  float raise = wasGrounded && walking ? stepUp : 0.f;
  float up = raise + std::max(vertical, 0.f);
  float raised = 0.f;
  if (up > 0.f) {
    float travelled = s.straight(pos, glm::vec3(0.f, up, 0.f));
    pos.y += travelled;
    raised = std::min(travelled, raise);
  }
  bool landed = false;
  if (walking) pos = s.slide(pos, across, cosSlope, Sweeper::Pass::Across, landed);
  float down = raised + std::max(-vertical, 0.f);
  if (down > 0.f)
    pos = s.slide(pos, glm::vec3(0.f, -down, 0.f), cosSlope, Sweeper::Pass::Down, landed);
  if (!landed && vertical <= 0.f) {
    // Standing still on a floor still stands on it.
    Hit hit;
    if (s.sweep(pos, glm::vec3(0.f, -kProbe, 0.f), hit) && hit.normal.y >= cosSlope) {
      pos.y -= std::max(0.f, hit.fraction * kProbe - kSkin);
      landed = true;
    }
  }

  t.setPosition(pos - offset);
  // Kinematic: Bullet derives the push on dynamic bodies from this move at the next step.
  setPose(col, btTransform(btQuaternion::getIdentity(), toBt(pos)), false);
  // Kept only for a move that pushed nothing out: a push can reach beyond the box looked at.
  if (clear) {
    key.end = pos;
    key.landed = landed;
    r.moveSeen = key;
    r.moveBodies.swap(moveReached);
    r.moveSeenValid = true;
  }
  return landed;
}

}  // namespace engine
