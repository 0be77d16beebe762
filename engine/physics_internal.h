// Inside of the physics room: the Bullet objects behind the components and the world that owns
// them. Only engine/physics_*.cpp include this.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics.h"
#include "engine/physics_vehicle.h"
#include "engine/scene_object.h"

namespace engine::physics_detail {

// How a collider takes part: Static follows its transform, Kinematic and Character are moved by
// code and push dynamic bodies, Dynamic is moved by the solver.
enum class BodyKind { Static, Kinematic, Character, Dynamic };

constexpr double kFixedStep = 1.0 / 60.0;
constexpr int kMaxSubSteps = 10;
constexpr float kMaxRayLength = 10000.f;  // an "infinite" ray still needs float precision

inline btVector3 toBt(const glm::vec3& v) {
  return btVector3(v.x, v.y, v.z);
}
inline glm::vec3 toGlm(const btVector3& v) {
  return glm::vec3(v.x(), v.y(), v.z());
}
inline btQuaternion toBt(const glm::quat& q) {
  return btQuaternion(q.x, q.y, q.z, q.w);
}
inline glm::quat toGlm(const btQuaternion& q) {
  return glm::quat(q.w(), q.x(), q.y(), q.z());
}
inline bool finite(float f) {
  return std::isfinite(f);
}
inline bool finite(const glm::vec3& v) {
  return finite(v.x) && finite(v.y) && finite(v.z);
}
inline bool finite(const glm::quat& q) {
  return finite(q.x) && finite(q.y) && finite(q.z) && finite(q.w);
}

inline Collider* colliderOf(const btCollisionObject* o) {
  return o ? static_cast<Collider*>(o->getUserPointer()) : nullptr;
}
// `o` is `ancestor` or below it.
inline bool isUnder(const SceneObject& o, const SceneObject* ancestor) {
  if (!ancestor) return false;
  for (const SceneObject* p = &o; p; p = p->parent())
    if (p == ancestor) return true;
  return false;
}

// The collider that carries an object's body: the first solid one, else the first.
Collider* primaryCollider(const SceneObject& o);
BodyKind kindFor(const Collider& c);
// The object whose body a collider moves with (nearest RigidBody or CharacterController at or
// above it); colliders of one group never collide or trigger each other.
const SceneObject* groupOf(const Collider& c);
// World pose Bullet gives a collider of this kind.
btTransform colliderPose(const Collider& c, BodyKind kind);
// The same from the object's world position and rotation, already read.
btTransform colliderPose(const Collider& c, BodyKind kind, const glm::vec3& position,
                         const glm::quat& rotation);

// The shape as built (already scaled by the object's world scale).
struct ShapeKey {
  ShapeKind kind = ShapeKind::Box;
  glm::vec3 dims{0.f};  // box: half extents; sphere: radius; capsule: radius, cylinder height
  glm::vec3 scale{1.f};
  bool same(const ShapeKey& o) const;
};

struct BodyKey {
  BodyKind kind = BodyKind::Static;
  bool trigger = false;
  float mass = 0.f;
  float linearDamping = 0.f;
  float angularDamping = 0.f;
  bool gravity = true;
  bool freezeRotation = false;
  bool operator==(const BodyKey&) const = default;
};

// What a collider's Bullet body is made from, as last seen: when none of it changed (and the
// object did not move), the frame's sync leaves the collider alone.
struct Inputs {
  int32_t shape = 0;
  glm::vec3 size{0.f};
  float radius = 0.f;
  float height = 0.f;
  glm::vec3 center{0.f};
  bool isTrigger = false;
  bool hasBody = false;  // a RigidBody on the object
  float mass = 0.f;
  float drag = 0.f;
  bool isKinematic = false;
  bool freezeRotation = false;
  bool useGravity = false;
  uint64_t scale = 0;  // the transform's scale version: the shape's size depends on it
  uint64_t pose = 0;   // the transform's pose version
  bool operator==(const Inputs&) const = default;
};

// A body as a trigger's overlap test last saw it: while neither the trigger nor any body its box
// reaches has moved or changed since, the same ones overlap it.
struct OverlapSeen {
  const btCollisionObject* object = nullptr;
  const btCollisionShape* shape = nullptr;
  btTransform pose;
  Inputs inputs;
  const SceneObject* group = nullptr;
  bool overlaps = false;
  bool same(const OverlapSeen& o) const {
    return object == o.object && shape == o.shape && pose == o.pose && inputs == o.inputs &&
           group == o.group;
  }
};

OverlapSeen seenOf(const btCollisionObject& o);

// A body's last contact test against the world: itself and the bodies its box reached, so that
// the narrow phase is not run again while none of them moved or changed.
struct ContactsSeen {
  bool valid = false;
  OverlapSeen self;
  std::vector<OverlapSeen> bodies;
  // Whether `body`, tested with `filter`, would meet the same bodies as they were; `reached` is
  // left holding them as they are now (a buffer kept between frames).
  bool still(btBroadphaseInterface& broadphase, const btCollisionObject& body,
             const btCollisionWorld::ContactResultCallback& filter,
             std::vector<OverlapSeen>& reached) const;
  // Remembers `reached` (taken) as what the test just measured.
  void keep(const btCollisionObject& body, std::vector<OverlapSeen>& reached);
};

// A character's last move: where it started and what it was asked, and where it ended.
struct MoveSeen {
  glm::vec3 pos{0.f}, displacement{0.f};
  bool wasGrounded = false;
  float cosSlope = 0.f, stepUp = 0.f;
  Inputs inputs;
  const btCollisionShape* shape = nullptr;
  glm::vec3 end{0.f};
  bool landed = false;
  bool sameMove(const MoveSeen& o) const {
    return pos == o.pos && displacement == o.displacement && wasGrounded == o.wasGrounded &&
           cosSlope == o.cosSlope && stepUp == o.stepUp && inputs == o.inputs && shape == o.shape;
  }
};

// Things logged once per joined collider, so a bad value does not flood the log every frame.
enum Warned : unsigned { kWarnPose = 1, kWarnShape = 2, kWarnMass = 4, kWarnDrag = 8 };

}  // namespace engine::physics_detail

namespace engine {

// Watches its object's transform while the collider is in the world: a move puts it on the
// world's list of colliders to sync.
struct Collider::Runtime final : TransformWatch {
  PhysicsWorld::Impl* world = nullptr;
  Collider* collider = nullptr;
  void transformMoved() override;
  // On the world's `changed` list. Off it, nothing the sync reads has changed since the sync
  // last saw it: the fields (their setters put it there), the transform and its ancestors (the
  // watch) and the cached lookups (recache).
  bool queued = false;
  // Its fields or cached lookups changed since its sync last saw them; a collider on the list
  // without it was only moved.
  bool fieldsChanged = false;
  uint64_t id = 0;  // new on every join, so a re-join is a new trigger entry
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btRigidBody> body;
  physics_detail::ShapeKey shapeKey;
  physics_detail::BodyKey bodyKey;
  bool inBullet = false;
  // The object's world pose Bullet last saw (dynamic: last written back), to spot code moves.
  glm::vec3 lastPos{0.f};
  glm::quat lastRot{1.f, 0.f, 0.f, 0.f};
  bool hasPose = false;
  // The body's basis as last made from a rotation (bit for bit), reused while it stays the same:
  // most moves of a walking enemy change only where it is.
  glm::quat basisFrom{1.f, 0.f, 0.f, 0.f};
  btMatrix3x3 basis;
  bool hasBasis = false;
  unsigned warned = 0;
  // Looked up again only when the scene's structure changes (PhysicsWorld::Impl::recache).
  RigidBody* rigidBody = nullptr;
  CharacterController* character = nullptr;
  bool primary = false;
  const SceneObject* group = nullptr;
  physics_detail::Inputs seen;
  bool synced = false;  // `seen` holds what the body was last built and placed from
  // A trigger's last overlap test; a character's last test for what it starts inside, and what
  // that test found.
  physics_detail::ContactsSeen overlapSeen;
  physics_detail::ContactsSeen recoverSeen;
  float recoverDeepest = 0.f;
  glm::vec3 recoverPush{0.f};
  bool moveSeenValid = false;
  physics_detail::MoveSeen moveSeen;
  std::vector<physics_detail::OverlapSeen> moveBodies;
};

struct Joint::Runtime {
  PhysicsWorld::Impl* world = nullptr;
  std::unique_ptr<btConeTwistConstraint> constraint;
  btRigidBody* bodyA = nullptr;
  btRigidBody* bodyB = nullptr;
  bool warned = false;
};

struct PhysicsWorld::Impl {
  explicit Impl(Scene& scene);
  ~Impl();

  Scene& scene;
  Engine& engine;
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btBroadphaseInterface> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btOverlapFilterCallback> filter;
  std::unique_ptr<btDiscreteDynamicsWorld> world;

  std::vector<Collider*> colliders;       // joined, in join order (trigger events follow it)
  std::vector<Collider*> changed;         // joined colliders that need their sync, any order
  std::vector<Collider*> triggers;        // the joined colliders that are triggers, same order
  std::vector<Joint*> joints;             // active joints, built or waiting for their bodies
  std::vector<RaycastVehicle*> vehicles;  // active vehicles, built once their chassis is in
  // (trigger id, other id) after the last step, sorted; two triggers as (lower id, higher id).
  std::vector<std::pair<uint64_t, uint64_t>> overlaps;
  uint64_t nextId = 1;
  bool jointsDirty = false;
  uint64_t structureSeen = 0;  // the scene's structure version the cached lookups are from
  // Locked while it steps: nothing may join, leave or move it then, nor step it again. While its
  // trigger entries are handed out bodies may come and go, but a step is still a re-entry.
  bool stepping = false;
  bool dispatching = false;
  bool warnedMisuse = false;
  bool warnedDt = false;
  bool warnedGravity = false;
  glm::vec3 appliedGravity{0.f, -9.81f, 0.f};

  void warn(const std::string& what);
  void warnOnce(Collider& c, unsigned bit, const std::string& what);
  // A use of the world that its step forbids: asserts in a debug build, is logged once in a
  // release build.
  void misuse(const std::string& what);
  void checkUnlocked(const char* what);

  // --- membership ------------------------------------------------------------------------
  void join(Collider& c);
  void leave(Collider& c);
  void addJoint(Joint& j);
  void removeJoint(Joint& j);
  void addVehicle(RaycastVehicle& v);
  void removeVehicle(RaycastVehicle& v);
  // Re-reads the components of an object (a RigidBody joined or a flag changed).
  void refresh(SceneObject& o);

  // --- per step --------------------------------------------------------------------------
  struct TriggerEnter {
    Collider* trigger;
    Collider* other;
  };
  // Sync, step, write back; leaves the trigger entries of this step in `enters`.
  void advance(double dt, const glm::vec3& gravity);
  void syncAll(const glm::vec3& gravity);
  // Puts a joined collider on the list the next sync visits: its fields changed, or (`moved`)
  // only its transform or an ancestor's.
  void markChanged(Collider& c, bool moved = false) {
    Collider::Runtime& r = *c.runtime;
    if (!moved) r.fieldsChanged = true;
    if (r.queued) return;
    r.queued = true;
    changed.push_back(&c);
  }
  // Syncs the colliders on the list, in join order, as a pass over all of them would.
  void syncChanged();
  // The collider's body, shape and pose brought up to date; nothing is done when none of its
  // inputs changed since the last time.
  void sync(Collider& c);
  void reconcile(Collider& c);
  // Looks up the components and group of the colliders again after a change of the tree.
  void recacheAll();
  void recache(Collider& c);
  physics_detail::BodyKind cachedKind(const Collider& c) const;
  void syncPose(Collider& c);
  void buildJoints();
  void buildVehicles();  // engine/physics_vehicle.cpp
  void writeBack();
  std::vector<std::pair<int, Collider*>> writeOrder;  // reused by every writeBack
  // While the pre-step sync runs, moved bodies' boxes wait for the step's own update.
  bool deferAabbs = false;
  std::vector<btRigidBody*> pendingAabbs;
  void flushAabbs();
  void collectTriggerEnters();
  // The entries of the last step, and the buffers that find them (kept between frames).
  std::vector<TriggerEnter> enters;
  std::vector<std::pair<uint64_t, uint64_t>> overlapsNow;
  std::vector<const btCollisionObject*> overlapHits;
  std::vector<Collider*> overlapOthers;
  std::vector<physics_detail::OverlapSeen> overlapReached;
  std::vector<physics_detail::OverlapSeen> moveReached;
  std::vector<std::pair<const btDbvtNode*, btScalar>> rayStack;  // reused by every ray cast

  // --- helpers ---------------------------------------------------------------------------
  void addToBullet(Collider::Runtime& r);
  void removeFromBullet(Collider::Runtime& r);
  void applyBody(Collider::Runtime& r, const physics_detail::BodyKey& k);
  void setPose(Collider& c, const btTransform& pose, bool teleport);
  // The same, with the object's world position and rotation as the caller already read them.
  void setPose(Collider& c, const btTransform& pose, bool teleport, const glm::vec3& pos,
               const glm::quat& rot);
  void detachJoints(const btRigidBody* body);
  void detachVehicles(const btRigidBody* body);
  bool tryBuild(Joint& j);
  // The collider whose body moves `o` (dynamic or kinematic), or nullptr.
  Collider* bodyCollider(const SceneObject& o) const;

  // Moves a character capsule; returns whether it ends on walkable ground.
  bool moveCharacter(CharacterController& cc, Collider& col, const glm::vec3& displacement,
                     bool wasGrounded);
};

inline void Collider::Runtime::transformMoved() {
  world->markChanged(*collider, true);
}

}  // namespace engine
