// The Bullet world of a scene: bodies joining and leaving, the per-frame sync, step and write
// back, joints and trigger entries.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <sstream>

#include "engine/physics_internal.h"
#include "engine/ray_shapes.h"
#include "engine/scene.h"
#include "engine/scene_script.h"
#include "maths/portable_rotation.h"

#if defined(__SSE2__) && !defined(BT_USE_DOUBLE_PRECISION)
#include <emmintrin.h>
#define RAY_SLABS_SSE 1
#else
#define RAY_SLABS_SSE 0
#endif

namespace engine {

using namespace physics_detail;

namespace physics_detail {

Collider* primaryCollider(const SceneObject& o) {
  Collider* first = nullptr;
  for (const auto& comp : o.components()) {
    auto* c = dynamic_cast<Collider*>(comp.get());
    if (!c) continue;
    if (!c->isTrigger()) return c;
    if (!first) first = c;
  }
  return first;
}

BodyKind kindFor(const Collider& c) {
  const SceneObject& o = c.object();
  if (primaryCollider(o) != &c) return BodyKind::Static;
  // The controller wins over a RigidBody: code moves a character, not the solver.
  if (o.getComponent<CharacterController>()) return BodyKind::Character;
  if (RigidBody* rb = o.getComponent<RigidBody>())
    return rb->isKinematic() ? BodyKind::Kinematic : BodyKind::Dynamic;
  return BodyKind::Static;
}

const SceneObject* groupOf(const Collider& c) {
  for (const SceneObject* o = &c.object(); o; o = o->parent())
    if (o->getComponent<RigidBody>() || o->getComponent<CharacterController>()) return o;
  return nullptr;
}

btTransform colliderPose(const Collider& c, BodyKind kind) {
  const Transform& t = c.object().transform;
  return colliderPose(c, kind, t.position(), t.rotation());
}

btTransform colliderPose(const Collider& c, BodyKind kind, const glm::vec3& position,
                         const glm::quat& rotation) {
  glm::vec3 center =
      c.center() == glm::vec3(0.f) ? position : c.object().transform.transformPoint(c.center());
  // A character's capsule stays upright whatever way its object looks.
  glm::quat rot = kind == BodyKind::Character ? glm::quat(1.f, 0.f, 0.f, 0.f) : rotation;
  return btTransform(toBt(glm::normalize(rot)), toBt(center));
}

bool ShapeKey::same(const ShapeKey& o) const {
  auto near = [](const glm::vec3& a, const glm::vec3& b) {
    glm::vec3 d = glm::abs(a - b);
    glm::vec3 m = glm::max(glm::abs(a), glm::abs(b));
    return d.x <= 1e-4f * (1.f + m.x) && d.y <= 1e-4f * (1.f + m.y) && d.z <= 1e-4f * (1.f + m.z);
  };
  return kind == o.kind && near(dims, o.dims) && near(scale, o.scale);
}

}  // namespace physics_detail

namespace {

// Broadphase pairs: Bullet's group test, then nothing between colliders of one body group (the
// groups are looked up when the tree changes, not here: this runs for every candidate pair).
struct GroupFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    bool collides = (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
                    (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
    if (!collides) return false;
    Collider* a = colliderOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    Collider* b = colliderOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b || !a->runtime || !b->runtime) return true;
    const SceneObject* ga = a->runtime->group;
    return !(ga && ga == b->runtime->group);
  }
};

// Bullet brings every body's box up to date at each step. A static body moves only when code
// moves it, and that move updates its box there and then (setPose, flushAabbs), so the step skips
// them: most of a level's bodies are static.
struct World : btDiscreteDynamicsWorld {
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void updateAabbs() override {
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      btCollisionObject* o = m_collisionObjects[i];
      if (!o->isStaticObject() && (getForceUpdateAllAabbs() || o->isActive())) updateSingleAabb(o);
    }
  }
};

std::string num(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

glm::vec3 worldScale(const SceneObject& o) {
  glm::mat4 m = o.transform.localToWorld();
  glm::vec3 s(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])),
              glm::length(glm::vec3(m[2])));
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(s[i]) || s[i] <= 0.f) s[i] = 1.f;
  return s;
}

// Drag as a rate per second: velocity shrinks by e^-drag each second (Bullet wants the fraction).
float dampingOf(float drag) {
  return 1.f - maths::exp(-drag);
}

constexpr float kMinDim = 0.005f;
constexpr float kAngularDrag = 0.05f;

// A sane positive size, or the fallback (logged once by the caller).
float dim(float v, float fallback, bool& bad) {
  if (!std::isfinite(v) || v < 0.f) {
    bad = true;
    return fallback;
  }
  return std::max(v, kMinDim);
}

ShapeKey shapeKeyFor(const Collider& c, bool& bad) {
  ShapeKey k;
  k.scale = worldScale(c.object());
  const glm::vec3& s = k.scale;
  switch (c.shape()) {
    case static_cast<int32_t>(ShapeKind::Box):
      k.kind = ShapeKind::Box;
      break;
    case static_cast<int32_t>(ShapeKind::Sphere):
      k.kind = ShapeKind::Sphere;
      break;
    case static_cast<int32_t>(ShapeKind::Capsule):
      k.kind = ShapeKind::Capsule;
      break;
    default:
      bad = true;
      k.kind = ShapeKind::Box;
  }
  switch (k.kind) {
    case ShapeKind::Box:
      k.dims = glm::vec3(dim(c.size().x * s.x, 1.f, bad), dim(c.size().y * s.y, 1.f, bad),
                         dim(c.size().z * s.z, 1.f, bad)) *
               0.5f;
      break;
    case ShapeKind::Sphere:
      k.dims = glm::vec3(dim(c.radius() * std::max({s.x, s.y, s.z}), 0.5f, bad), 0.f, 0.f);
      break;
    case ShapeKind::Capsule: {
      float r = dim(c.radius() * std::max(s.x, s.z), 0.5f, bad);
      float h = dim(c.height() * s.y, 2.f, bad);
      k.dims = glm::vec3(r, std::max(0.f, h - 2.f * r), 0.f);
      break;
    }
  }
  return k;
}

std::unique_ptr<btCollisionShape> makeShape(const ShapeKey& k) {
  switch (k.kind) {
    case ShapeKind::Sphere:
      return std::make_unique<btSphereShape>(k.dims.x);
    case ShapeKind::Capsule:
      return std::make_unique<btCapsuleShape>(k.dims.x, k.dims.y);
    case ShapeKind::Box:
      break;
  }
  return std::make_unique<btBoxShape>(toBt(k.dims));
}

float smallestDim(const ShapeKey& k) {
  if (k.kind == ShapeKind::Box) return std::min({k.dims.x, k.dims.y, k.dims.z});
  return k.dims.x;
}

}  // namespace

// --- the world ---------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(Scene& s) : scene(s), engine(s.engine()) {
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<World>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
  filter = std::make_unique<GroupFilter>();
  world->getPairCache()->setOverlapFilterCallback(filter.get());
  world->setGravity(toBt(appliedGravity));
}

PhysicsWorld::Impl::~Impl() {
  // Normally every component has left already (objects end before the scene's extensions).
  for (Joint* j : std::vector<Joint*>(joints)) removeJoint(*j);
  for (RaycastVehicle* v : std::vector<RaycastVehicle*>(vehicles)) removeVehicle(*v);
  for (Collider* c : std::vector<Collider*>(colliders)) leave(*c);
  world.reset();
}

void PhysicsWorld::Impl::warn(const std::string& what) {
  engine.log().write("physics: " + what);
}

void PhysicsWorld::Impl::warnOnce(Collider& c, unsigned bit, const std::string& what) {
  if (c.runtime->warned & bit) return;
  c.runtime->warned |= bit;
  warn(c.object().path() + ": " + what);
}

void PhysicsWorld::Impl::misuse(const std::string& what) {
  if (!warnedMisuse) warn(what);
  warnedMisuse = true;
  // A fault of the caller's: stopped where it happens in a debug build, said once in a release
  // build, which keeps running.
  assert(!"the physics world was used from inside its own step (see the log)");
}

void PhysicsWorld::Impl::checkUnlocked(const char* what) {
  if (stepping) misuse(std::string(what) + " while the world steps");
}

void PhysicsWorld::Impl::join(Collider& c) {
  checkUnlocked("a collider joined");
  auto r = std::make_unique<Collider::Runtime>();
  r->world = this;
  r->collider = &c;
  r->id = nextId++;
  Collider::Runtime& rt = *r;
  c.runtime = std::move(r);
  c.object().transform.watch(rt);
  // Grown here, so that a frame's marks never allocate (each collider is on it at most once).
  if (changed.capacity() <= colliders.size()) changed.reserve(2 * (colliders.size() + 1));

  bool bad = false;
  rt.shapeKey = shapeKeyFor(c, bad);
  if (bad) warnOnce(c, kWarnShape, "Collider has a bad shape or size; using a default");
  rt.shape = makeShape(rt.shapeKey);
  btRigidBody::btRigidBodyConstructionInfo info(0.f, nullptr, rt.shape.get());
  rt.body = std::make_unique<btRigidBody>(info);
  rt.body->setUserPointer(&c);
  rt.bodyKey.kind = BodyKind::Static;
  colliders.push_back(&c);
  recache(c);
  // A new collider may change which of its object's colliders carries the body.
  structureSeen = 0;
  // Fills the body from the components and puts it where its object is.
  rt.bodyKey.mass = -1.f;  // forces the first reconcile to configure the body
  reconcile(c);
  syncPose(c);
  jointsDirty = true;
}

void PhysicsWorld::Impl::leave(Collider& c) {
  if (!c.runtime) return;
  checkUnlocked("a collider left");
  Collider::Runtime& r = *c.runtime;
  detachJoints(r.body.get());
  detachVehicles(r.body.get());
  removeFromBullet(r);
  c.object().transform.unwatch(r);
  if (r.queued) changed.erase(std::remove(changed.begin(), changed.end(), &c), changed.end());
  colliders.erase(std::remove(colliders.begin(), colliders.end(), &c), colliders.end());
  triggers.erase(std::remove(triggers.begin(), triggers.end(), &c), triggers.end());
  structureSeen = 0;
  std::erase_if(overlaps, [&](const auto& p) { return p.first == r.id || p.second == r.id; });
  c.runtime.reset();
}

void PhysicsWorld::Impl::addJoint(Joint& j) {
  if (j.runtime) return;
  checkUnlocked("a joint joined");
  j.runtime = std::make_unique<Joint::Runtime>();
  j.runtime->world = this;
  joints.push_back(&j);
  jointsDirty = true;
}

void PhysicsWorld::Impl::removeJoint(Joint& j) {
  if (!j.runtime) return;
  checkUnlocked("a joint left");
  if (j.runtime->constraint) world->removeConstraint(j.runtime->constraint.get());
  joints.erase(std::remove(joints.begin(), joints.end(), &j), joints.end());
  j.runtime.reset();
}

void PhysicsWorld::Impl::refresh(SceneObject& o) {
  checkUnlocked("a body's components changed");
  // The body groups of the colliders below may have changed too.
  structureSeen = 0;
  for (const auto& comp : o.components())
    if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->runtime) {
      recache(*c);
      reconcile(*c);
      syncPose(*c);
    }
}

void PhysicsWorld::Impl::recache(Collider& c) {
  Collider::Runtime& r = *c.runtime;
  const SceneObject& o = c.object();
  r.rigidBody = o.getComponent<RigidBody>();
  r.character = o.getComponent<CharacterController>();
  r.primary = primaryCollider(o) == &c;
  r.group = groupOf(c);
  r.synced = false;
  markChanged(c);
}

void PhysicsWorld::Impl::recacheAll() {
  structureSeen = scene.structureVersion();
  for (Collider* c : colliders) recache(*c);
}

BodyKind PhysicsWorld::Impl::cachedKind(const Collider& c) const {
  const Collider::Runtime& r = *c.runtime;
  if (!r.primary) return BodyKind::Static;
  if (r.character) return BodyKind::Character;
  if (r.rigidBody) return r.rigidBody->isKinematic() ? BodyKind::Kinematic : BodyKind::Dynamic;
  return BodyKind::Static;
}

namespace {
Inputs inputsOf(const Collider& c) {
  Inputs in;
  in.shape = c.shape();
  in.size = c.size();
  in.radius = c.radius();
  in.height = c.height();
  in.center = c.center();
  in.isTrigger = c.isTrigger();
  if (const RigidBody* rb = c.runtime->rigidBody) {
    in.hasBody = true;
    in.mass = rb->mass();
    in.drag = rb->drag();
    in.isKinematic = rb->isKinematic();
    in.freezeRotation = rb->freezeRotation();
    in.useGravity = rb->useGravity();
  }
  c.object().transform.versions(in.pose, in.scale);
  return in;
}
}  // namespace

void PhysicsWorld::Impl::sync(Collider& c) {
  Collider::Runtime& r = *c.runtime;
  if (r.synced && r.inBullet && !r.fieldsChanged) {
    // Only moved: every field is as `seen` has it, so only the transform's versions can differ.
    uint64_t pose = 0, scale = 0;
    c.object().transform.versions(pose, scale);
    if (scale == r.seen.scale) {
      if (pose == r.seen.pose) return;
      syncPose(c);
      r.seen.pose = pose;
      return;
    }
  }
  r.fieldsChanged = false;
  Inputs in = inputsOf(c);
  bool current = r.synced && r.inBullet;
  if (current && in == r.seen) return;
  // Only moved (the common case, a walking enemy): the body and its shape stay as they are.
  Inputs moved = in;
  moved.pose = r.seen.pose;
  if (!current || !(moved == r.seen)) {
    reconcile(c);
    // A new centre or scale places the body elsewhere without moving the object.
    if (r.synced) r.hasPose = false;
  }
  syncPose(c);
  r.seen = in;
  r.synced = true;
}

void PhysicsWorld::Impl::addToBullet(Collider::Runtime& r) {
  if (r.inBullet) return;
  world->addRigidBody(r.body.get());
  if (r.bodyKey.kind == BodyKind::Dynamic)
    r.body->setGravity(r.bodyKey.gravity ? toBt(appliedGravity) : btVector3(0, 0, 0));
  r.inBullet = true;
  jointsDirty = true;
}

void PhysicsWorld::Impl::removeFromBullet(Collider::Runtime& r) {
  if (!r.inBullet) return;
  world->removeRigidBody(r.body.get());
  r.inBullet = false;
}

void PhysicsWorld::Impl::applyBody(Collider::Runtime& r, const BodyKey& k) {
  btRigidBody& b = *r.body;
  int flags = b.getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (k.kind == BodyKind::Dynamic) {
    btVector3 inertia(0, 0, 0);
    r.shape->calculateLocalInertia(k.mass, inertia);
    b.setMassProps(k.mass, inertia);
    b.setFlags(k.gravity ? b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                         : b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.setDamping(k.linearDamping, k.angularDamping);
    b.setAngularFactor(k.freezeRotation ? 0.f : 1.f);
    if (k.freezeRotation) b.setAngularVelocity(btVector3(0, 0, 0));
    float d = smallestDim(r.shapeKey);
    b.setCcdMotionThreshold(d * 0.5f);
    b.setCcdSweptSphereRadius(d * 0.4f);
    b.forceActivationState(ACTIVE_TAG);
    b.setDeactivationTime(0);
  } else {
    b.setMassProps(0.f, btVector3(0, 0, 0));
    // Bullet treats a body flagged static as never moving; kinematic ones get velocities.
    flags |= k.kind == BodyKind::Static ? btCollisionObject::CF_STATIC_OBJECT
                                        : btCollisionObject::CF_KINEMATIC_OBJECT;
    b.setLinearVelocity(btVector3(0, 0, 0));
    b.setAngularVelocity(btVector3(0, 0, 0));
    b.setCcdMotionThreshold(0);
    b.forceActivationState(k.kind == BodyKind::Static ? ACTIVE_TAG : DISABLE_DEACTIVATION);
  }
  if (k.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  b.setCollisionFlags(flags);
  b.updateInertiaTensor();
  r.bodyKey = k;
}

void PhysicsWorld::Impl::reconcile(Collider& c) {
  Collider::Runtime& r = *c.runtime;
  bool bad = false;
  ShapeKey sk = shapeKeyFor(c, bad);
  if (bad) warnOnce(c, kWarnShape, "Collider has a bad shape or size; using a default");

  BodyKey bk;
  bk.kind = cachedKind(c);
  bk.trigger = c.isTrigger();
  if (bk.kind == BodyKind::Dynamic) {
    const RigidBody& rb = *r.rigidBody;
    bk.mass = rb.mass();
    if (!std::isfinite(bk.mass) || bk.mass <= 0.f) {
      warnOnce(c, kWarnMass, "RigidBody mass " + num(rb.mass()) + " is not positive; using 1");
      bk.mass = 1.f;
    }
    float drag = rb.drag();
    if (!std::isfinite(drag) || drag < 0.f) {
      warnOnce(c, kWarnDrag, "RigidBody drag " + num(rb.drag()) + " is negative; using 0");
      drag = 0.f;
    }
    bk.linearDamping = dampingOf(drag);
    bk.angularDamping = dampingOf(kAngularDrag);
    bk.gravity = rb.useGravity();
    bk.freezeRotation = rb.freezeRotation();
  }

  bool shapeChanged = !sk.same(r.shapeKey);
  bool bodyChanged = !(bk == r.bodyKey);
  if (!shapeChanged && !bodyChanged) return;
  bool kindChanged = bk.kind != r.bodyKey.kind;
  if (bk.trigger != r.bodyKey.trigger) {
    triggers.clear();
    for (Collider* o : colliders)
      if (o == &c ? bk.trigger : o->runtime->bodyKey.trigger) triggers.push_back(o);
  }
  // Bullet caches pair algorithms and filter groups on insertion: change things out of the world.
  bool wasIn = r.inBullet;
  removeFromBullet(r);
  if (shapeChanged) {
    std::unique_ptr<btCollisionShape> s = makeShape(sk);
    r.body->setCollisionShape(s.get());
    r.shape = std::move(s);
    r.shapeKey = sk;
  }
  applyBody(r, bk);
  if (kindChanged) r.hasPose = false;  // the new kind takes its pose from the transform
  if (wasIn) addToBullet(r);
}

void PhysicsWorld::Impl::setPose(Collider& c, const btTransform& pose, bool teleport) {
  const Transform& t = c.object().transform;
  setPose(c, pose, teleport, t.position(), t.rotation());
}

void PhysicsWorld::Impl::setPose(Collider& c, const btTransform& pose, bool teleport,
                                 const glm::vec3& pos, const glm::quat& rot) {
  Collider::Runtime& r = *c.runtime;
  r.body->setWorldTransform(pose);
  if (teleport) {
    r.body->setInterpolationWorldTransform(pose);
    r.body->activate(true);
  }
  r.lastPos = pos;
  r.lastRot = rot;
  r.hasPose = true;
  if (!r.inBullet) return;
  // Right before a step, Bullet's own pass brings every bounding box up to date.
  if (deferAabbs)
    pendingAabbs.push_back(r.body.get());
  else
    world->updateSingleAabb(r.body.get());
}

void PhysicsWorld::Impl::flushAabbs() {
  for (btRigidBody* b : pendingAabbs)
    if (b->getBroadphaseHandle()) world->updateSingleAabb(b);
  pendingAabbs.clear();
}

void PhysicsWorld::Impl::syncPose(Collider& c) {
  Collider::Runtime& r = *c.runtime;
  const Transform& t = c.object().transform;
  glm::vec3 pos = t.position();
  glm::quat rot = t.rotation();
  if (!finite(pos) || !finite(rot)) {
    warnOnce(c, kWarnPose,
             "non-finite position or rotation; the collider stays out of the world (or where it "
             "was) until it is moved to a finite place");
    return;
  }
  r.warned &= ~kWarnPose;
  bool moved = !r.hasPose || glm::dot(pos - r.lastPos, pos - r.lastPos) > 1e-10f ||
               std::abs(glm::dot(rot, r.lastRot)) < 1.f - 1e-6f;
  if (!moved && r.inBullet) return;
  // colliderPose, with the basis kept from the last time the same rotation came through.
  glm::quat facing = r.bodyKey.kind == BodyKind::Character ? glm::quat(1.f, 0.f, 0.f, 0.f) : rot;
  if (!r.hasBasis || std::memcmp(&facing, &r.basisFrom, sizeof facing) != 0) {
    r.basis = btMatrix3x3(toBt(glm::normalize(facing)));
    r.basisFrom = facing;
    r.hasBasis = true;
  }
  glm::vec3 center = c.center() == glm::vec3(0.f) ? pos : t.transformPoint(c.center());
  btTransform pose(r.basis, toBt(center));
  bool dynamic = r.bodyKey.kind == BodyKind::Dynamic;
  if (dynamic && !r.inBullet) {
    r.body->setLinearVelocity(btVector3(0, 0, 0));
    r.body->setAngularVelocity(btVector3(0, 0, 0));
    r.body->clearForces();
  }
  // Static and kinematic poses are set as they are (Bullet derives a kinematic's velocity from
  // the move); a dynamic body moved by code is teleported and keeps its velocity.
  setPose(c, pose, dynamic || !r.inBullet, pos, rot);
  addToBullet(r);
}

void PhysicsWorld::Impl::syncAll(const glm::vec3& gravity) {
  if (gravity != appliedGravity) {
    if (finite(gravity)) {
      appliedGravity = gravity;
      world->setGravity(toBt(gravity));
      // Bullet skips sleeping bodies here; set every one so a woken body falls the new way.
      for (Collider* c : colliders) {
        Collider::Runtime& r = *c->runtime;
        if (r.bodyKey.kind == BodyKind::Dynamic && r.bodyKey.gravity)
          r.body->setGravity(toBt(gravity));
      }
      warnedGravity = false;
    } else if (!warnedGravity) {
      warnedGravity = true;
      warn("gravity is not finite; keeping the previous one");
    }
  }
  if (structureSeen != scene.structureVersion()) recacheAll();
  syncChanged();
}

void PhysicsWorld::Impl::syncChanged() {
  if (changed.empty()) return;
  auto visit = [&](Collider& c) {
    sync(c);
    // One that Bullet does not hold yet (a non-finite pose) is tried again every time, as
    // before; the rest wait for their next change.
    Collider::Runtime& r = *c.runtime;
    r.queued = !(r.synced && r.inBullet);
  };
  // Join order decides the order bodies reach Bullet and their boxes are updated (and so the
  // broadphase's tree and the order pairs are found in): the list is visited in it. The ids
  // grow with the join order.
  if (changed.size() * 4 >= colliders.size()) {
    // Most of them: a walk over all in join order, the list made again of what stays on it.
    changed.clear();
    for (Collider* c : colliders)
      if (c->runtime->queued) {
        visit(*c);
        if (c->runtime->queued) changed.push_back(c);
      }
    return;
  }
  std::sort(changed.begin(), changed.end(),
            [](const Collider* a, const Collider* b) { return a->runtime->id < b->runtime->id; });
  for (size_t i = 0, n = changed.size(); i < n; ++i) visit(*changed[i]);
  std::erase_if(changed, [](const Collider* c) { return !c->runtime->queued; });
}

void PhysicsWorld::Impl::writeBack() {
  // Parents first: writing a parent moves its children's transforms, so a child body (a ragdoll
  // limb under the hips) must be written after it.
  std::vector<std::pair<int, Collider*>>& order = writeOrder;
  order.clear();
  for (Collider* c : colliders) {
    Collider::Runtime& r = *c->runtime;
    // A sleeping body has not moved; code that moved its object is the sync's to handle.
    if (r.bodyKey.kind != BodyKind::Dynamic || !r.inBullet || !r.body->isActive()) continue;
    int depth = 0;
    for (const SceneObject* p = c->object().parent(); p; p = p->parent()) ++depth;
    order.emplace_back(depth, c);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [depth, c] : order) {
    Collider::Runtime& r = *c->runtime;
    const btTransform& t = r.body->getWorldTransform();
    glm::quat rot = toGlm(t.getRotation());
    glm::vec3 center = toGlm(t.getOrigin());
    if (!finite(center) || !finite(rot)) {
      // The solver blew up (a wild impulse): put the body back where its object is, at rest.
      warnOnce(*c, kWarnPose, "the body's pose became non-finite; it was reset");
      r.body->setLinearVelocity(btVector3(0, 0, 0));
      r.body->setAngularVelocity(btVector3(0, 0, 0));
      r.hasPose = false;
      syncPose(*c);
      continue;
    }
    SceneObject& o = c->object();
    // The body sits at the collider's centre; the object's origin is offset from it.
    glm::vec3 offset = rot * (c->center() * r.shapeKey.scale);
    o.transform.setPosition(center - offset);
    o.transform.setRotation(rot);
    r.lastPos = o.transform.position();
    r.lastRot = o.transform.rotation();
    r.seen.pose = o.transform.poseVersion();  // the solver's move, not code's: no sync for it
    world->updateSingleAabb(r.body.get());
  }
}

// --- joints ------------------------------------------------------------------------------------

Collider* PhysicsWorld::Impl::bodyCollider(const SceneObject& o) const {
  Collider* c = primaryCollider(o);
  if (!c || !c->runtime || !c->runtime->inBullet) return nullptr;
  BodyKind k = c->runtime->bodyKey.kind;
  return k == BodyKind::Dynamic || k == BodyKind::Kinematic ? c : nullptr;
}

void PhysicsWorld::Impl::detachJoints(const btRigidBody* body) {
  for (Joint* j : joints) {
    Joint::Runtime& r = *j->runtime;
    if (!r.constraint || (r.bodyA != body && r.bodyB != body)) continue;
    world->removeConstraint(r.constraint.get());
    r.constraint.reset();
    r.bodyA = r.bodyB = nullptr;
  }
}

bool PhysicsWorld::Impl::tryBuild(Joint& j) {
  Joint::Runtime& r = *j.runtime;
  auto fail = [&](const std::string& why) {
    if (!r.warned) warn(j.object().path() + ": Joint " + why + "; it is skipped");
    r.warned = true;
    return false;
  };
  if (!j.connectedBody) return fail("has no connectedBody");
  if (j.connectedBody == &j.object()) return fail("is connected to its own object");
  // A body kept out of the world on purpose (a living enemy's parts) is waited for quietly.
  auto held = [](const SceneObject& o) {
    Collider* c = primaryCollider(o);
    return c && !c->simulated() && o.getComponent<RigidBody>();
  };
  if (held(j.object()) || held(*j.connectedBody)) return false;
  Collider* a = bodyCollider(j.object());
  if (!a) return fail("has no active RigidBody with a Collider on its own object");
  Collider* b = bodyCollider(*j.connectedBody);
  if (!b)
    return fail("connectedBody " + j.connectedBody->path() +
                " has no active RigidBody with a Collider");

  glm::vec3 pivot = j.object().transform.position();
  // Bullet twists about the frame's X; our limbs (capsules) run along their local Y.
  glm::quat frameRot = j.object().transform.rotation() *
                       maths::angleAxis(glm::half_pi<float>(), glm::vec3(0.f, 0.f, 1.f));
  if (!finite(pivot) || !finite(frameRot)) return fail("has a non-finite position");
  btTransform frame(toBt(glm::normalize(frameRot)), toBt(pivot));
  btRigidBody* ba = a->runtime->body.get();
  btRigidBody* bb = b->runtime->body.get();
  btTransform inA = ba->getWorldTransform().inverse() * frame;
  btTransform inB = bb->getWorldTransform().inverse() * frame;

  auto limit = [&](float deg, float fallback, const char* name) {
    if (!std::isfinite(deg)) {
      warn(j.object().path() + ": Joint " + name + " is not a number; using " + num(fallback));
      deg = fallback;
    }
    return glm::radians(std::clamp(deg, 0.f, 180.f));
  };
  float swing = limit(j.swingLimit, 45.f, "swingLimit");
  float twist = limit(j.twistLimit, 30.f, "twistLimit");

  r.constraint = std::make_unique<btConeTwistConstraint>(*ba, *bb, inA, inB);
  r.constraint->setLimit(swing, swing, twist);
  r.bodyA = ba;
  r.bodyB = bb;
  world->addConstraint(r.constraint.get(), true);  // linked parts do not collide
  return true;
}

void PhysicsWorld::Impl::buildJoints() {
  if (!jointsDirty) return;
  jointsDirty = false;
  for (Joint* j : joints)
    if (!j->runtime->constraint) tryBuild(*j);
}

namespace physics_detail {

OverlapSeen seenOf(const btCollisionObject& o) {
  OverlapSeen s;
  s.object = &o;
  s.shape = o.getCollisionShape();
  s.pose = o.getWorldTransform();
  if (const Collider* c = colliderOf(&o); c && c->runtime) {
    s.inputs = c->runtime->seen;
    s.group = c->runtime->group;
  }
  return s;
}

bool ContactsSeen::still(btBroadphaseInterface& broadphase, const btCollisionObject& body,
                         const btCollisionWorld::ContactResultCallback& filter,
                         std::vector<OverlapSeen>& reached) const {
  // The bodies the contact test would measure, as they are now: those the body's box reaches
  // that the filter lets through, in the broadphase's order.
  struct Reach : btBroadphaseAabbCallback {
    const btCollisionObject* self;
    const btCollisionWorld::ContactResultCallback* filter;
    std::vector<OverlapSeen>* reached;
    bool process(const btBroadphaseProxy* proxy) override {
      const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (obj != self && filter->needsCollision(const_cast<btBroadphaseProxy*>(proxy)))
        reached->push_back(seenOf(*obj));
      return true;
    }
  } reach;
  reach.self = &body;
  reach.filter = &filter;
  reach.reached = &reached;
  reached.clear();
  btVector3 lo, hi;
  body.getCollisionShape()->getAabb(body.getWorldTransform(), lo, hi);
  broadphase.aabbTest(lo, hi, reach);
  if (!valid || !seenOf(body).same(self) || reached.size() != bodies.size()) return false;
  for (size_t i = 0; i < reached.size(); ++i)
    if (!reached[i].same(bodies[i])) return false;
  return true;
}

void ContactsSeen::keep(const btCollisionObject& body, std::vector<OverlapSeen>& reached) {
  self = seenOf(body);
  bodies.swap(reached);
  valid = true;
}

}  // namespace physics_detail

// --- triggers ----------------------------------------------------------------------------------

namespace {
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  OverlapCallback(const Collider& trigger, const btCollisionObject* self,
                  std::vector<const btCollisionObject*>& hits)
      : trigger_(trigger), self_(self), hits(hits) {}
  // Before the narrow phase: a trigger never enters its own object or its own body group (the
  // player's pickup volume against the player's capsule), so those pairs are not measured at all.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ContactResultCallback::needsCollision(proxy)) return false;
    const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (obj == self_) return false;
    const Collider* c = colliderOf(obj);
    if (!c || !c->runtime) return false;
    if (&c->object() == &trigger_.object()) return false;
    const SceneObject* group = trigger_.runtime->group;
    return !(group && group == c->runtime->group);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    if (cp.getDistance() > 0.f) return 0;
    const btCollisionObject* other =
        a->getCollisionObject() == self_ ? b->getCollisionObject() : a->getCollisionObject();
    hits.push_back(other);
    return 0;
  }
  const Collider& trigger_;
  const btCollisionObject* self_;
  std::vector<const btCollisionObject*>& hits;  // the world's, kept between frames
};

}  // namespace

void PhysicsWorld::Impl::collectTriggerEnters() {
  // Every buffer is the world's own, so a frame allocates nothing once they have grown.
  enters.clear();
  std::vector<std::pair<uint64_t, uint64_t>>& now = overlapsNow;
  now.clear();
  for (Collider* t : triggers) {
    Collider::Runtime& tr = *t->runtime;
    if (!tr.inBullet) continue;
    overlapHits.clear();
    OverlapCallback cb(*t, tr.body.get(), overlapHits);
    // The narrow phase runs again only when the trigger or a body its box reaches moved or
    // changed (a player standing still on a floor); otherwise the last answer holds.
    ContactsSeen& seen = tr.overlapSeen;
    if (seen.still(*broadphase, *tr.body, cb, overlapReached)) {
      for (const OverlapSeen& o : seen.bodies)
        if (o.overlaps) overlapHits.push_back(o.object);
    } else {
      world->contactTest(tr.body.get(), cb);
      for (OverlapSeen& o : overlapReached)
        o.overlaps =
            std::find(overlapHits.begin(), overlapHits.end(), o.object) != overlapHits.end();
      seen.keep(*tr.body, overlapReached);
    }
    std::vector<Collider*>& others = overlapOthers;
    others.clear();
    for (const btCollisionObject* o : overlapHits)
      if (Collider* c = colliderOf(o); c && c != t && c->runtime) others.push_back(c);
    // Deterministic order: join order of the entering colliders.
    std::sort(others.begin(), others.end(),
              [](Collider* x, Collider* y) { return x->runtime->id < y->runtime->id; });
    others.erase(std::unique(others.begin(), others.end()), others.end());
    const SceneObject* tg = tr.group;
    for (Collider* o : others) {
      if (&o->object() == &t->object() || (tg && tg == o->runtime->group)) continue;
      std::pair<uint64_t, uint64_t> key{tr.id, o->runtime->id};
      // Two triggers meeting are one entry, not two: the pair is met from both sides.
      bool twoTriggers = o->runtime->bodyKey.trigger;
      if (twoTriggers && key.second < key.first) std::swap(key.first, key.second);
      if (twoTriggers && std::find(now.begin(), now.end(), key) != now.end()) continue;
      now.push_back(key);
      if (!std::binary_search(overlaps.begin(), overlaps.end(), key)) enters.push_back({t, o});
    }
  }
  std::sort(now.begin(), now.end());
  overlaps.swap(now);
}

void PhysicsWorld::Impl::advance(double dt, const glm::vec3& gravity) {
  enters.clear();
  if (!std::isfinite(dt) || dt < 0) {
    if (!warnedDt) warn("a step of " + num(dt) + " s is not a valid frame time; skipped");
    warnedDt = true;
    return;
  }
  deferAabbs = true;
  syncAll(gravity);
  deferAabbs = false;
  buildJoints();
  buildVehicles();
  if (dt == 0) {  // time scale 0: nothing moves, nothing enters
    flushAabbs();
    return;
  }
  const double maxDt = kMaxSubSteps * kFixedStep;
  if (dt > maxDt) {
    if (dt > 1.0) warn("a step of " + num(dt) + " s was clamped to " + num(maxDt) + " s");
    dt = maxDt;
  }
  int steps = world->stepSimulation(static_cast<btScalar>(dt), kMaxSubSteps,
                                    static_cast<btScalar>(kFixedStep));
  if (steps == 0) {
    flushAabbs();  // too short a frame for a sub-step: nothing else updates them
  } else {
    // The step updated the moving bodies' boxes; static ones moved by code are ours (World).
    std::erase_if(pendingAabbs, [](btRigidBody* b) { return !b->isStaticObject(); });
    flushAabbs();
  }
  writeBack();
  collectTriggerEnters();
}

// --- the public face ---------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene) {
  registerPhysicsTypes();
  impl_ = std::make_unique<Impl>(scene);
  impl_->appliedGravity = gravity;
  impl_->world->setGravity(toBt(gravity));
}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::syncTransforms() {
  if (impl_->structureSeen != scene_.structureVersion()) impl_->recacheAll();
  impl_->syncChanged();
}

namespace {
void notify(Engine& eng, Collider& self, Collider& other) {
  std::vector<SceneScript*> scripts;
  for (const auto& comp : self.object().components())
    if (auto* s = dynamic_cast<SceneScript*>(comp.get())) scripts.push_back(s);
  for (SceneScript* s : scripts) {
    // A hook before may have switched either side off or asked for another scene.
    if (eng.sceneLoadPending()) return;
    if (!self.object().activeInHierarchy() || !other.object().activeInHierarchy()) return;
    if (!s->enabled) continue;
    eng.dispatch([&] { s->OnTriggerEnter(other); });
  }
}
}  // namespace

void PhysicsWorld::step(double dt) {
  Impl& w = *impl_;
  if (w.stepping || w.dispatching) {
    w.misuse("step asked for while the world steps (from inside its own step); ignored");
    return;
  }
  {
    struct Unlock {
      bool& flag;
      ~Unlock() { flag = false; }
    } unlock{w.stepping};
    w.stepping = true;
    w.advance(dt, gravity);
  }
  if (w.enters.empty()) return;
  Engine& eng = scene_.engine();
  // One outer dispatch: a scene switch or deferred Start waits until every entry has been
  // handled. Nothing of this world may be touched after it returns (a switch may end it).
  // The entries are lent to the loop and given back at its end, so their storage is kept.
  eng.dispatch([&] {
    struct Lend {
      Impl& w;
      std::vector<Impl::TriggerEnter> enters;
      explicit Lend(Impl& world) : w(world) {
        enters.swap(w.enters);
        w.dispatching = true;
      }
      ~Lend() {
        w.dispatching = false;
        enters.clear();
        w.enters.swap(enters);
      }
    } lend(w);
    for (const Impl::TriggerEnter& e : lend.enters) {
      notify(eng, *e.trigger, *e.other);
      notify(eng, *e.other, *e.trigger);
    }
  });
}

namespace {
glm::vec3 unitNormal(const glm::vec3& n, const glm::vec3& dir) {
  return glm::dot(n, n) > 0.f && finite(n) ? glm::normalize(n) : -dir;
}

// Where a ray (from `from` to `to`: origin `o`, unit direction `d`, `length` metres) first meets
// one body's shape: the metres along it and the surface's normal, not yet of length 1. Boxes,
// spheres and capsules in closed form (a tenth of Bullet's general convex cast); other shapes go
// to Bullet.
bool meetBody(btCollisionObject& obj, const btVector3& from, const btVector3& to,
              const glm::vec3& o, const glm::vec3& d, float length, float& t, glm::vec3& n) {
  const btCollisionShape* shape = obj.getCollisionShape();
  const btTransform& tr = obj.getWorldTransform();
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      const auto* box = static_cast<const btBoxShape*>(shape);
      glm::vec3 lo = toGlm(tr.invXform(from));
      glm::vec3 half = toGlm(box->getHalfExtentsWithMargin());
      // A ray that starts strictly inside the box is not met by it, and in a crowd standing in
      // one another that is most of the boxes a ray from an eye finds: known before the slabs,
      // which would find it entered behind its start.
      if (std::abs(lo.x) < half.x && std::abs(lo.y) < half.y && std::abs(lo.z) < half.z)
        return false;
      glm::vec3 ld = toGlm(tr.getBasis().transpose() * toBt(d));
      float leave = 0.f;
      bool met = ray_shapes::box(lo, ld, half, t, leave, n) && t >= 0.f;
      n = toGlm(tr.getBasis() * toBt(n));
      return met;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      const auto* sphere = static_cast<const btSphereShape*>(shape);
      glm::vec3 centre = toGlm(tr.getOrigin());
      bool met = ray_shapes::sphere(o, d, centre, sphere->getRadius(), t);
      n = o + d * t - centre;
      return met;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto* cap = static_cast<const btCapsuleShape*>(shape);
      btVector3 axis(0, 0, 0);
      axis[cap->getUpAxis()] = cap->getHalfHeight();
      glm::vec3 a = toGlm(tr * -axis), b = toGlm(tr * axis);
      if (!ray_shapes::capsule(o, d, a, b, cap->getRadius(), t)) return false;
      glm::vec3 at = o + d * t, ab = b - a;
      float len2 = glm::dot(ab, ab);
      float k = len2 > 0.f ? std::clamp(glm::dot(at - a, ab) / len2, 0.f, 1.f) : 0.f;
      n = at - (a + ab * k);
      return true;
    }
    default: {
      btCollisionWorld::ClosestRayResultCallback one(from, to);
      btTransform fromT, toT;
      fromT.setIdentity();
      toT.setIdentity();
      fromT.setOrigin(from);
      toT.setOrigin(to);
      btCollisionWorld::rayTestSingle(fromT, toT, &obj, shape, tr, one);
      t = one.m_closestHitFraction * length;
      n = toGlm(one.m_hitNormalWorld);
      return one.hasHit();
    }
  }
}
}  // namespace

namespace {
// A ray against axis-aligned boxes: Bullet's slab test (btRayAabb2, the same sums in the same
// order, so the same answers to the bit) with the ray's inverse and signs worked out once and
// the box read in place.
struct RaySlabs {
  btScalar o[3] = {0, 0, 0}, inv[3] = {0, 0, 0};
  bool negative[3] = {false, false, false};
#if RAY_SLABS_SSE
  // The same sums four lanes at a time (the fourth left out). Only with a finite inverse on
  // every axis: then no lane can be NaN, and a lane's smaller and larger distance are the near
  // and far ones the signs pick, so min and max give the same values as the scalar test.
  __m128 o4 = _mm_setzero_ps(), inv4 = _mm_setzero_ps();
  bool wide = false;
#endif
  RaySlabs() = default;
  RaySlabs(const btVector3& from, const btVector3& dir) {
    for (int i = 0; i < 3; ++i) {
      o[i] = from[i];
      inv[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
      negative[i] = inv[i] < 0;
    }
#if RAY_SLABS_SSE
    o4 = _mm_setr_ps(o[0], o[1], o[2], 0.f);
    inv4 = _mm_setr_ps(inv[0], inv[1], inv[2], 0.f);
    wide = std::isfinite(inv[0]) && std::isfinite(inv[1]) && std::isfinite(inv[2]) &&
           std::isfinite(o[0]) && std::isfinite(o[1]) && std::isfinite(o[2]);
#endif
  }
  // Whether the ray meets the box before `limit` and does not leave it before `after` (0: not
  // wholly behind its origin); `enter` is where it goes in (negative when it starts inside).
  // Every box here has lo <= hi, so each axis's near distance is at most its far one, and the
  // ray is in the box from the largest near distance to the smallest far one.
  [[gnu::always_inline]] bool enters(const btVector3& lo, const btVector3& hi, btScalar limit,
                                     btScalar& enter, btScalar after = 0) const {
#if RAY_SLABS_SSE
    if (wide) {
      __m128 a = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(&lo[0]), o4), inv4);
      __m128 b = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(&hi[0]), o4), inv4);
      __m128 n = _mm_min_ps(a, b), f = _mm_max_ps(a, b);
      __m128 in4 = _mm_max_ss(_mm_max_ss(n, _mm_shuffle_ps(n, n, _MM_SHUFFLE(1, 1, 1, 1))),
                              _mm_shuffle_ps(n, n, _MM_SHUFFLE(2, 2, 2, 2)));
      __m128 out4 = _mm_min_ss(_mm_min_ss(f, _mm_shuffle_ps(f, f, _MM_SHUFFLE(1, 1, 1, 1))),
                               _mm_shuffle_ps(f, f, _MM_SHUFFLE(2, 2, 2, 2)));
      btScalar in = _mm_cvtss_f32(in4), out = _mm_cvtss_f32(out4);
      enter = in;
      return in <= out && in < limit && out > after;
    }
#endif
    btScalar nx = ((negative[0] ? hi : lo).x() - o[0]) * inv[0];
    btScalar fx = ((negative[0] ? lo : hi).x() - o[0]) * inv[0];
    btScalar ny = ((negative[1] ? hi : lo).y() - o[1]) * inv[1];
    btScalar fy = ((negative[1] ? lo : hi).y() - o[1]) * inv[1];
    btScalar nz = ((negative[2] ? hi : lo).z() - o[2]) * inv[2];
    btScalar fz = ((negative[2] ? lo : hi).z() - o[2]) * inv[2];
    btScalar in = std::max(std::max(nx, ny), nz), out = std::min(std::min(fx, fy), fz);
    enter = in;
    return in <= out && in < limit && out > after;
  }
  [[gnu::always_inline]] bool enters(const btDbvtVolume& v, btScalar limit, btScalar& enter) const {
    return enters(v.Mins(), v.Maxs(), limit, enter);
  }
};
}  // namespace

bool PhysicsWorld::raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                           RaycastHit& hit, const SceneObject* ignore, bool hitTriggers,
                           RayLookInto* lookInto) {
  return castRay(origin, direction, maxDistance, hit, ignore, hitTriggers, lookInto, nullptr);
}

bool PhysicsWorld::raycastReaches(const SceneObject& target, const glm::vec3& origin,
                                  const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                                  const SceneObject* ignore, bool hitTriggers,
                                  RayLookInto* lookInto) {
  if (castRay(origin, direction, maxDistance, hit, ignore, hitTriggers, lookInto, &target) &&
      isUnder(*hit.object, &target))
    return true;
  hit = RaycastHit{};
  return false;
}

const std::vector<const Collider*>& PhysicsWorld::collidersUnder(const SceneObject& target) {
  // Kept while the tree stands as it was (the scene's structure version changes whenever an
  // object or component is added, moved or destroyed); whether each is in the world is looked
  // at by every ray.
  uint64_t structure = target.scene().structureVersion();
  if (&target == rayTarget_ && &target.scene() == &scene_ && structure == rayTargetStructure_)
    return rayTargetColliders_;
  rayTargetColliders_.clear();
  auto collect = [this](const SceneObject& o, auto& self) -> void {
    for (const auto& comp : o.components())
      if (const auto* c = componentAs<Collider>(comp.get())) rayTargetColliders_.push_back(c);
    for (const SceneObject* child : o.children()) self(*child, self);
  };
  collect(target, collect);
  rayTarget_ = &target;
  rayTargetStructure_ = structure;
  return rayTargetColliders_;
}

bool PhysicsWorld::castRay(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                           RaycastHit& hit, const SceneObject* ignore, bool hitTriggers,
                           RayLookInto* lookInto, const SceneObject* target) {
  hit = RaycastHit{};
  if (!finite(origin) || !finite(direction) || std::isnan(maxDistance) || maxDistance <= 0.f)
    return false;
  // Scale first so that neither tiny nor huge directions lose the length.
  float m = std::max({std::abs(direction.x), std::abs(direction.y), std::abs(direction.z)});
  if (!(m > 0.f)) return false;
  glm::vec3 dir = glm::normalize(direction / m);
  float length = std::min(maxDistance, kMaxRayLength);
  btVector3 from = toBt(origin), to = toBt(origin + dir * length);

  // The broadphase walk of Bullet's own ray test; each body it finds is met by meetBody.
  struct Callback {
    const SceneObject* ignore = nullptr;
    bool triggers = false;
    RayLookInto* lookInto = nullptr;
    RaycastHit looked;  // what lookInto made of the nearest body so far
    RaySlabs slabs;
    btVector3 from, to;
    glm::vec3 o{0.f}, d{0.f};
    float length = 0.f;
    float best = 0.f;  // metres to the nearest hit so far
    const btCollisionObject* nearest = nullptr;
    const btDbvtNode* nearestLeaf = nullptr;
    int nearestTree = 0;
    glm::vec3 normal{0.f};
    // Where the walk is: the tree and the leaf being processed.
    int tree = 0;
    const btDbvtNode* leaf = nullptr;

    // Whether a hit `t` metres out is the one to keep: nearer, or as near and met first in
    // Bullet's own walk (its first tree before its second, in each a node's second child before
    // its first), which is the body Bullet's ray test gives.
    bool beats(float t) const {
      if (!nearest || t < best) return true;
      if (t > best || tree != nearestTree) return false;
      return walkedBefore(leaf, nearestLeaf);
    }
    static bool walkedBefore(const btDbvtNode* a, const btDbvtNode* b) {
      auto depth = [](const btDbvtNode* n) {
        int d = 0;
        for (; n->parent; n = n->parent) ++d;
        return d;
      };
      int da = depth(a), db = depth(b);
      const btDbvtNode *ca = a, *cb = b;  // the children of the common ancestor on each path
      for (; da > db; --da) ca = a, a = a->parent;
      for (; db > da; --db) cb = b, b = b->parent;
      while (a != b) {
        ca = a, a = a->parent;
        cb = b, b = b->parent;
      }
      return ca != cb && ca == a->childs[1];
    }

    void process(const btBroadphaseProxy* proxy) {
      // The body's own box first, which is on hand: most bodies the walk reaches are left out
      // by it without a look at their objects. A body
      // whose box the ray enters beyond the nearest hit so far (or beyond its end), or that lies
      // wholly behind its origin, cannot be met nearer. (The box holds the shape with room to
      // spare; the slack keeps rounding from deciding.)
      btScalar enter = 0, far = std::min(nearest ? best : length, beyond()),
               slack = 1e-3f * (1.f + far);
      if (!slabs.enters(proxy->m_aabbMin, proxy->m_aabbMax, far + slack, enter,
                        nearest ? btScalar(0) : -slack))
        return;
      Collider* c = counts(proxy);
      if (!c) return;
      auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
      float t = 0.f;
      glm::vec3 n(0.f);
      bool met = meetBody(*obj, from, to, o, d, length, t, n);
      if (!met || t > length || !beats(t)) return;
      if (lookInto) {
        RaycastHit h;
        h.collider = c;
        h.object = &c->object();
        h.point = o + d * t;
        h.normal = unitNormal(n, d);
        h.distance = t;
        if (!lookInto->look(h)) {
          // A look that lowered the bound may leave the target's bodies wholly beyond it.
          if (target && beyond() < INFINITY) {
            floorBeyond();
            if (targetFloor > beyond()) settled = true;
          }
          return;
        }
        // Nothing the walk left out can be nearer than a hit at or beyond its body's entry.
        if (!(h.distance >= 0.f && h.distance <= length) || !beats(h.distance)) return;
        looked = h;
        t = h.distance;
      }
      best = t;
      nearest = obj;
      nearestLeaf = leaf;
      nearestTree = tree;
      normal = n;
      // Something that counts, nearer than anything under the target can be met (so not the
      // target's own): the first hit is not the target's, whatever else the walk would find.
      if (target) {
        floorBeyond();
        if (t < targetFloor) settled = true;
      }
    }
    float beyond() const { return lookInto ? lookInto->beyond : INFINITY; }
    void floorBeyond() {
      if (floorFound) return;
      findTargetFloor(*target);
      floorFound = true;
    }
    // The collider a proxy's body stands for, when a ray can hit it at all.
    Collider* counts(const btBroadphaseProxy* proxy) const {
      // Bullet's default ray filter, then ours.
      if (!(proxy->m_collisionFilterMask & btBroadphaseProxy::DefaultFilter)) return nullptr;
      Collider* c = colliderOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
      if (!c || !c->runtime) return nullptr;
      if (c->runtime->bodyKey.trigger && !triggers) return nullptr;
      if (isUnder(c->object(), ignore)) return nullptr;
      return c;
    }
    // With a target: no hit under it is nearer than targetFloor (where the ray enters the
    // nearest of its bodies' boxes, less the slack; found at the first hit that is not the
    // target's); settled once the answer is known.
    const SceneObject* target = nullptr;
    PhysicsWorld* owner = nullptr;
    float targetFloor = INFINITY;
    bool floorFound = false;
    bool settled = false;
    void findTargetFloor(const SceneObject& o) {
      for (const Collider* col : owner->collidersUnder(o)) {
        const Collider::Runtime* r = col->runtime.get();
        if (!r || !r->inBullet || r->world != &owner->impl() || !r->body) continue;
        const btBroadphaseProxy* proxy = r->body->getBroadphaseHandle();
        btScalar enter = 0, slack = 1e-3f * (1.f + length);
        if (proxy && counts(proxy) &&
            slabs.enters(proxy->m_aabbMin, proxy->m_aabbMax, length + slack, enter, -slack))
          targetFloor = std::min(targetFloor, enter - 1e-3f * (1.f + std::abs(enter)));
      }
    }
  } cb;
  cb.ignore = ignore;
  cb.triggers = hitTriggers;
  cb.lookInto = lookInto;
  cb.slabs = RaySlabs(from, toBt(dir));
  cb.from = from;
  cb.to = to;
  cb.o = origin;
  cb.d = dir;
  cb.length = length;
  cb.target = target;
  cb.owner = this;
  // The broadphase's two trees walked as Bullet's ray test walks them, except that of a node's
  // two children the one the ray enters first is looked at first, and a branch the ray enters
  // beyond the nearest hit so far is left out: the nearest hit is found early and most of the
  // tree is never entered. Ties go to the body Bullet's own order meets first (see beats). A
  // body's box holds its shape with room to spare, and the reach's slack keeps rounding from
  // deciding, so nothing left out could have been nearer.
  auto& broadphase = static_cast<btDbvtBroadphase&>(*impl_->broadphase);  // made in Impl
  std::vector<std::pair<const btDbvtNode*, btScalar>>& stack = impl_->rayStack;
  if (stack.size() < 64) stack.resize(64);
  std::pair<const btDbvtNode*, btScalar>* slots = stack.data();
  size_t room = stack.size(), top = 0;
  // Recomputed only after a body was looked at: nothing else moves it.
  auto reach = [&] {
    btScalar r =
        cb.nearest ? std::min(length, cb.best + 1e-3f * (1.f + cb.best)) : btScalar(length);
    float b = cb.beyond();
    return b < r ? std::min(r, b + 1e-3f * (1.f + std::abs(b))) : r;
  };
  btScalar limit = reach();
  for (int t = 0; t < 2; ++t) {
    const btDbvt& tree = broadphase.m_sets[t];
    btScalar enter = 0.f;
    if (!tree.m_root || !cb.slabs.enters(tree.m_root->volume, limit, enter)) continue;
    cb.tree = t;
    top = 0;
    slots[top++] = {tree.m_root, enter};
    while (top > 0) {
      auto [node, at] = slots[--top];
      if (!(at < limit)) continue;
      // Down the nearer child at once, the other kept for later: the order of a push and a pop.
      // The limit holds on the way down (it only moves once a body was looked at), and each
      // child was met within it.
      while (node && node->isinternal()) {
        // One more at most; grows only while warming up (a deep tree).
        if (top + 1 > room) {
          stack.resize(room * 2);
          slots = stack.data();
          room = stack.size();
        }
        btScalar e0 = 0.f, e1 = 0.f;
        bool in0 = cb.slabs.enters(node->childs[0]->volume, limit, e0);
        bool in1 = cb.slabs.enters(node->childs[1]->volume, limit, e1);
        // The nearer child first; on a tie the second, as in Bullet's order.
        if (in0 && in1) {
          bool first0 = e0 < e1;
          slots[top++] = first0 ? std::pair{node->childs[1], e1} : std::pair{node->childs[0], e0};
          node = node->childs[first0 ? 0 : 1];
        } else {
          node = in0 ? node->childs[0] : in1 ? node->childs[1] : nullptr;
        }
      }
      if (!node) continue;
      cb.leaf = node;
      cb.process(static_cast<const btBroadphaseProxy*>(node->data));
      if (cb.settled) return false;
      limit = reach();
    }
  }
  if (!cb.nearest) return false;
  if (lookInto) {
    hit = cb.looked;
    return true;
  }
  Collider* c = colliderOf(cb.nearest);
  if (!c) return false;
  hit.collider = c;
  hit.object = &c->object();
  hit.point = origin + dir * cb.best;
  hit.normal = unitNormal(cb.normal, dir);
  hit.distance = cb.best;
  return true;
}

}  // namespace engine
