// Physics on Bullet: colliders, rigid bodies, joints, a character controller, trigger volumes and
// ray casts. Units: metres, seconds, kilograms; angles in degrees where a field says so.
// The world steps once per frame with the frame's scaled time, so slow motion slows it and a time
// scale of 0 stops it. It belongs to the scene (a SceneExtension) and ends with it.
#pragma once

#include <cmath>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/reflection_fwd.h"
#include "engine/scene.h"

namespace engine {

class RigidBody;
class PhysicsWorld;

enum class ShapeKind : int32_t { Box = 0, Sphere = 1, Capsule = 2 };

// A shape on an object. Without a RigidBody on the same object it is static (it follows its
// object's transform when the object is moved by code). With isTrigger it does not collide but
// reports bodies entering it: OnTriggerEnter runs on the scripts of both objects.
class Collider final : public Component {
 public:
  // What its body is built from; a write reaches Bullet at the next step (or syncTransforms).
  int32_t shape() const { return shape_; }  // a ShapeKind
  void setShape(int32_t kind);
  const glm::vec3& size() const { return size_; }  // box: full extents
  void setSize(const glm::vec3& size);
  float radius() const { return radius_; }  // sphere, capsule
  void setRadius(float radius);
  float height() const { return height_; }  // capsule: total height along local Y
  void setHeight(float height);
  const glm::vec3& center() const { return center_; }  // offset in the object's local space
  void setCenter(const glm::vec3& center);
  bool isTrigger() const { return isTrigger_; }
  void setTrigger(bool on);
  bool visible = true;  // drawn as the object's art when it has no MeshShape

  RigidBody* attachedRigidbody() const;
  // True while Bullet holds it (its object is active, it is simulated and its pose is finite).
  bool inWorld() const;
  // A collider that is not simulated keeps its shape (drawn, and tested by code such as a living
  // enemy's hit locations) but Bullet does not hold it: no body, no contacts, no ray hits; joints
  // on it wait. Takes effect at once.
  void setSimulated(bool on);
  bool simulated() const { return simulated_; }
  Collider();  // out of line: Runtime is complete only in the physics sources
  Collider(const Collider& o);
  ~Collider() override;
  void onActivated() override;
  void onDeactivated() override;

  struct Runtime;  // Bullet objects; never copied
  std::unique_ptr<Runtime> runtime;

 private:
  // Tells the world this collider needs its sync (when it is in one).
  void changed();
  int32_t shape_ = 0;
  glm::vec3 size_{1.f};
  float radius_ = 0.5f;
  float height_ = 2.f;
  glm::vec3 center_{0.f};
  bool isTrigger_ = false;
  bool simulated_ = true;
};

// Makes the Collider on the same object a moving body.
class RigidBody final : public Component {
 public:
  // A write reaches Bullet at the next step (or syncTransforms), as a collider's does.
  float mass() const { return mass_; }
  void setMass(float mass);
  bool isKinematic() const { return isKinematic_; }  // moved by code only, pushes dynamic bodies
  void setKinematic(bool on);
  bool freezeRotation() const { return freezeRotation_; }  // the solver never rotates it
  void setFreezeRotation(bool on);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool on);
  float drag() const { return drag_; }
  void setDrag(float drag);

  glm::vec3 velocity() const;
  void setVelocity(const glm::vec3& v);
  void addImpulse(const glm::vec3& impulse, const glm::vec3& worldPoint);
  // Moves a kinematic body (or teleports a dynamic one) to a world position and rotation.
  void moveTo(const glm::vec3& position, const glm::quat& rotation);

  RigidBody() = default;
  RigidBody(const RigidBody& o)
      : Component(o),
        mass_(o.mass_),
        isKinematic_(o.isKinematic_),
        freezeRotation_(o.freezeRotation_),
        useGravity_(o.useGravity_),
        drag_(o.drag_) {}
  void onActivated() override;
  void onDeactivated() override;

 private:
  // Tells the world the colliders on this object need their sync.
  void changed();
  float mass_ = 1.f;
  bool isKinematic_ = false;
  bool freezeRotation_ = false;
  bool useGravity_ = true;
  float drag_ = 0.f;
};

// Ties this object's body to `connectedBody`'s body at this object's origin (a ragdoll joint:
// cone-twist with the given limits).
class Joint : public Component {
 public:
  SceneObject* connectedBody = nullptr;
  float swingLimit = 45.f;  // degrees
  float twistLimit = 30.f;  // degrees

  Joint();
  Joint(const Joint& o);
  ~Joint() override;
  void onActivated() override;
  void onDeactivated() override;
  struct Runtime;
  std::unique_ptr<Runtime> runtime;
};

// A capsule moved by code that slides along walls and stands on floors (the player's body).
// Needs a capsule Collider on the same object and no RigidBody.
class CharacterController : public Component {
 public:
  float stepOffset = 0.3f;
  float slopeLimit = 45.f;  // degrees
  // Moves by `displacement` (world metres) against the static and kinematic world.
  void move(const glm::vec3& displacement);
  bool isGrounded() const { return grounded_; }

  CharacterController() = default;
  CharacterController(const CharacterController& o)
      : Component(o), stepOffset(o.stepOffset), slopeLimit(o.slopeLimit) {}
  void onActivated() override;

 private:
  bool grounded_ = false;
  bool warned_ = false;  // a setup problem was logged once
};

struct RaycastHit {
  Collider* collider = nullptr;
  SceneObject* object = nullptr;
  glm::vec3 point{0.f};
  glm::vec3 normal{0.f};
  float distance = 0.f;
};

// Looks into the bodies a ray cast meets, for bodies that stand for more than their own shape
// (a living enemy's one box around its hit locations).
class RayLookInto {
 public:
  // Called for each body whose shape the ray meets nearer than the nearest hit so far, with
  // `hit` filled as raycast would return it. False leaves the body out: the walk goes on to
  // whatever else the ray meets. True counts `hit` as it is left: it may be moved to something
  // inside the body, at or beyond where the ray enters its shape (the walk leaves out what the
  // ray meets beyond the nearest hit so far, and that only holds for hits that are not nearer
  // than their body's shape). It must not cast rays in the same world.
  virtual bool look(RaycastHit& hit) = 0;
  // Nothing the ray meets beyond this many metres can count any more, whatever it is: the walk
  // leaves out what lies beyond. A look may lower it, never raise it.
  float beyond = INFINITY;

 protected:
  ~RayLookInto() = default;
};

class PhysicsWorld : public SceneExtension {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;

  glm::vec3 gravity{0.f, -9.81f, 0.f};

  // Nearest hit along the ray within maxDistance. Triggers are skipped unless asked for; colliders
  // under `ignore` (an object and its subtree, e.g. the shooter) are skipped; `lookInto` decides
  // what each body the ray meets counts as. Allocates nothing.
  bool raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
               RaycastHit& hit, const SceneObject* ignore = nullptr, bool hitTriggers = false,
               RayLookInto* lookInto = nullptr);
  // Whether raycast with the same arguments hits a collider under `target` (an object and its
  // subtree), for a ray that asks only that (sight, a shot at one body). It stops as soon as the
  // answer is known: when something that counts is met nearer than anything under `target` can
  // be, or at once when the ray cannot meet `target`'s bodies at all. On a yes, `hit` (and what
  // `lookInto` was shown) is raycast's; on a no, `hit` is left empty.
  bool raycastReaches(const SceneObject& target, const glm::vec3& origin,
                      const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                      const SceneObject* ignore = nullptr, bool hitTriggers = false,
                      RayLookInto* lookInto = nullptr);
  // Advances the world by `dt` scaled seconds (fixed sub-steps of 1/60 s), writes dynamic bodies
  // back to their transforms and raises trigger enters.
  void step(double dt);
  // Brings static colliders and kinematic bodies to their objects' transforms now (the step does
  // this too); for ray casts right after code moved them within the same frame.
  void syncTransforms();

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  // raycast, or raycastReaches with a target (false as soon as a no is settled).
  bool castRay(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
               RaycastHit& hit, const SceneObject* ignore, bool hitTriggers, RayLookInto* lookInto,
               const SceneObject* target);

  // The colliders under the target rays last asked about, as the scene's tree was then.
  const std::vector<const Collider*>& collidersUnder(const SceneObject& target);

  Scene& scene_;
  std::unique_ptr<Impl> impl_;
  const SceneObject* rayTarget_ = nullptr;
  uint64_t rayTargetStructure_ = 0;
  std::vector<const Collider*> rayTargetColliders_;
};

// Steps the current scene's PhysicsWorld every frame. Installed on the engine by the app.
class PhysicsSystem : public EngineSystem {
 public:
  explicit PhysicsSystem(Engine& engine);
  ~PhysicsSystem() override;
  void step(double scaledDt) override;

 private:
  Engine& engine_;
};

// Registers Collider, RigidBody, Joint and CharacterController with the reflection registry.
void registerPhysicsTypes();

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(ClassBuilder<Collider>& c);
void reflect(ClassBuilder<RigidBody>& c);
void reflect(ClassBuilder<Joint>& c);
void reflect(ClassBuilder<CharacterController>& c);

}  // namespace engine
