// The physics components: they join their scene's world when their object switches on and leave
// it when it switches off or ends. The world itself is in physics_world.cpp.
#include "engine/physics.h"

#include "engine/physics_internal.h"
#include "engine/reflection.h"
#include "engine/scene.h"

namespace engine {

using namespace physics_detail;

namespace {
// Yields a reference, for callers that need a world to join. Code that can do without one asks
// findExtension and tests for null.
PhysicsWorld::Impl& worldOf(const Component& c) {
  return c.scene().extension<PhysicsWorld>().impl();
}

void warn(const Component& c, const std::string& what) {
  c.engine().log().write("physics: " + c.object().path() + ": " + what);
}

// The collider carrying this object's body, when it is in the world.
Collider::Runtime* bodyOf(const RigidBody& rb) {
  // Having a runtime is not enough, since one can exist while Bullet does not hold the body.
  // Callers get null in both cases and do nothing.
  Collider* c = primaryCollider(rb.object());
  if (!c || !c->runtime || !c->runtime->inBullet) return nullptr;
  return c->runtime.get();
}
}  // namespace

// --- Collider ----------------------------------------------------------------------------------

Collider::Collider() = default;

// The runtime is left out, so a copy starts in no world and joins through its own onActivated.
Collider::Collider(const Collider& o)
    : Component(o),
      visible(o.visible),
      shape_(o.shape_),
      size_(o.size_),
      radius_(o.radius_),
      height_(o.height_),
      center_(o.center_),
      isTrigger_(o.isTrigger_),
      simulated_(o.simulated_) {}

// Leaving happens in the destructor's body, while `runtime` and the fields are still intact;
// members are destroyed only afterwards.
Collider::~Collider() {
  if (runtime && runtime->world) runtime->world->leave(*this);
}

// The setters store their value first and then come here, so the world finds the new value at its
// next sync. Outside a world there is nothing to mark.
void Collider::changed() {
  if (runtime && runtime->world) runtime->world->markChanged(*this);
}

void Collider::setShape(int32_t kind) {
  shape_ = kind;
  changed();
}
void Collider::setSize(const glm::vec3& size) {
  size_ = size;
  changed();
}
void Collider::setRadius(float radius) {
  radius_ = radius;
  changed();
}
void Collider::setHeight(float height) {
  height_ = height;
  changed();
}
void Collider::setCenter(const glm::vec3& center) {
  center_ = center;
  changed();
}
void Collider::setTrigger(bool on) {
  isTrigger_ = on;
  changed();
}

RigidBody* Collider::attachedRigidbody() const {
  return object().getComponent<RigidBody>();
}

bool Collider::inWorld() const {
  return runtime && runtime->inBullet;
}

void Collider::onActivated() {
  // An existing runtime means the collider has already joined, so a second activation changes
  // nothing.
  if (runtime || !simulated_ || object().isTemplate()) return;
  worldOf(*this).join(*this);
}

void Collider::setSimulated(bool on) {
  if (simulated_ == on) return;
  // Must be set before onActivated is called below, which returns early while the flag is still
  // false.
  simulated_ = on;
  if (!on) {
    // The same exit as switching the object off, but the object itself stays active.
    if (runtime && runtime->world) runtime->world->leave(*this);
  } else if (object().scene().live() && object().activeInHierarchy()) {
    // An object that is inactive, or whose scene is not live, only keeps the flag; its later
    // activation does the joining.
    onActivated();
  }
}

void Collider::onDeactivated() {
  if (runtime && runtime->world) runtime->world->leave(*this);
}

// --- RigidBody ---------------------------------------------------------------------------------

void RigidBody::onActivated() {
  if (object().isTemplate()) return;
  if (!object().getComponent<Collider>()) {
    warn(*this, "RigidBody has no Collider; nothing is simulated");
    return;
  }
  // A body attached at run time turns the object's collider from static into a body now.
  if (auto* w = scene().findExtension<PhysicsWorld>()) w->impl().refresh(object());
}

// Nothing to undo here: the body sits in the Collider's runtime, and Collider::onDeactivated takes
// it out of the world.
void RigidBody::onDeactivated() {}

void RigidBody::changed() {
  // Every collider of the object reads the body's fields (the one carrying it builds from them).
  if (!attached()) return;  // not on an object yet: nothing is built from it
  for (const auto& comp : object().components())
    if (auto* c = componentAs<Collider>(comp.get()); c && c->runtime && c->runtime->world)
      c->runtime->world->markChanged(*c);
}

void RigidBody::setMass(float mass) {
  mass_ = mass;
  changed();
}
void RigidBody::setKinematic(bool on) {
  isKinematic_ = on;
  changed();
}
void RigidBody::setFreezeRotation(bool on) {
  freezeRotation_ = on;
  changed();
}
void RigidBody::setUseGravity(bool on) {
  useGravity_ = on;
  changed();
}
void RigidBody::setDrag(float drag) {
  drag_ = drag;
  changed();
}

glm::vec3 RigidBody::velocity() const {
  Collider::Runtime* r = bodyOf(*this);
  // Kinematic bodies pass this test and report Bullet's velocity, while setVelocity and addImpulse
  // accept dynamic ones only.
  if (!r || r->bodyKey.kind == BodyKind::Static) return glm::vec3(0.f);
  return toGlm(r->body->getLinearVelocity());
}

void RigidBody::setVelocity(const glm::vec3& v) {
  // Stopped here because a NaN or infinity given to the solver would spread into the body's pose.
  if (!finite(v)) {
    warn(*this, "setVelocity with a non-finite velocity ignored");
    return;
  }
  Collider::Runtime* r = bodyOf(*this);
  if (!r || r->bodyKey.kind != BodyKind::Dynamic) return;
  r->body->setLinearVelocity(toBt(v));
  // Bullet puts resting bodies to sleep, and setting a velocity does not wake them; without this a
  // sleeping body would stay where it is.
  r->body->activate(true);
}

void RigidBody::addImpulse(const glm::vec3& impulse, const glm::vec3& worldPoint) {
  if (!finite(impulse) || !finite(worldPoint)) {
    warn(*this, "addImpulse with a non-finite impulse or point ignored");
    return;
  }
  Collider::Runtime* r = bodyOf(*this);
  if (!r || r->bodyKey.kind != BodyKind::Dynamic) return;
  btRigidBody& b = *r->body;
  // Bullet wants the point as an offset from the centre of mass. With the centre at (1, 1, 0) and
  // the point at (1, 2, 0) the offset is (0, 1, 0), so a push along X also turns the body about Z.
  b.applyImpulse(toBt(impulse), toBt(worldPoint) - b.getCenterOfMassPosition());
  b.activate(true);
}

void RigidBody::moveTo(const glm::vec3& position, const glm::quat& rotation) {
  // The dot product is the squared length, so a quaternion shorter than about 1e-6 is refused too:
  // normalizing it would divide by almost nothing.
  if (!finite(position) || !finite(rotation) || glm::dot(rotation, rotation) < 1e-12f) {
    warn(*this, "moveTo with a non-finite position or rotation ignored");
    return;
  }
  // The transform leads: a kinematic body follows it at the next step anyway, and an inactive
  // body appears there when switched on.
  object().transform.setPosition(position);
  // Callers need not pass a unit quaternion: one of length 2 is scaled back to length 1 here.
  object().transform.setRotation(glm::normalize(rotation));
  Collider* c = primaryCollider(object());
  if (!c || !c->runtime || !c->runtime->world) return;
  PhysicsWorld::Impl& w = *c->runtime->world;
  w.checkUnlocked("a body was moved");
  Collider::Runtime& r = *c->runtime;
  // Comes after the transform was written, since the pose is worked out from the collider again
  // rather than from the arguments. The last argument is true for a dynamic body only.
  w.setPose(*c, colliderPose(*c, r.bodyKey.kind), r.bodyKey.kind == BodyKind::Dynamic);
  if (!r.inBullet) w.syncPose(*c);
}

// --- Joint -------------------------------------------------------------------------------------

Joint::Joint() = default;

// The runtime is not copied, so the copy gets its own constraint when activated. `connectedBody`
// is copied as a plain pointer and names the same object as the original's.
Joint::Joint(const Joint& o)
    : Component(o),
      connectedBody(o.connectedBody),
      swingLimit(o.swingLimit),
      twistLimit(o.twistLimit) {}

// Takes the joint out of the world while its runtime still exists, as the Collider's destructor
// does.
Joint::~Joint() {
  if (runtime && runtime->world) runtime->world->removeJoint(*this);
}

void Joint::onActivated() {
  // A joint that already has a runtime is not added a second time.
  if (runtime || object().isTemplate()) return;
  // Built at the next step: the bodies of a ragdoll switch on one after the other.
  worldOf(*this).addJoint(*this);
}

void Joint::onDeactivated() {
  if (runtime && runtime->world) runtime->world->removeJoint(*this);
}

// --- CharacterController -----------------------------------------------------------------------

void CharacterController::onActivated() {
  if (object().isTemplate()) return;
  // Added at run time: the object's collider becomes a character now.
  if (auto* w = scene().findExtension<PhysicsWorld>()) w->impl().refresh(object());
}

// With a collider in the world the move is resolved against it; otherwise the transform is shifted
// by the whole displacement, with no collision, and the character counts as not grounded.
void CharacterController::move(const glm::vec3& displacement) {
  if (!finite(displacement)) {
    warn(*this, "CharacterController.move with a non-finite displacement ignored");
    return;
  }
  Transform& t = object().transform;
  Collider* col = primaryCollider(object());
  if (!col || !col->inWorld()) {
    // Only a missing collider is reported. One that is merely out of the world, such as one not
    // simulated, moves freely without a message.
    if (!col && !warned_) warn(*this, "CharacterController has no Collider; it moves freely");
    // Once set the flag stays set, and the RigidBody message below shares it, so one controller
    // logs at most one setup problem.
    warned_ = warned_ || !col;
    t.setPosition(t.position() + displacement);
    grounded_ = false;
    return;
  }
  if (!warned_ && object().getComponent<RigidBody>()) {
    warned_ = true;
    warn(*this, "CharacterController with a RigidBody: the RigidBody is ignored");
  }
  // The grounded state of the last move goes in and the new one replaces it, so each move depends
  // on the one before.
  grounded_ = col->runtime->world->moveCharacter(*this, *col, displacement, grounded_);
}

// --- the system and registration ---------------------------------------------------------------

PhysicsSystem::PhysicsSystem(Engine& engine) : engine_(engine) {
  registerPhysicsTypes();
}

PhysicsSystem::~PhysicsSystem() = default;

// The scene is asked for anew at each step, so a change of scene needs no notice here.
void PhysicsSystem::step(double scaledDt) {
  Scene* s = engine_.scene();
  if (!s) return;
  // A scene without colliders has no world and nothing to step.
  if (auto* w = s->findExtension<PhysicsWorld>()) w->step(scaledDt);
}

// Bound as getter and setter pairs, so a write by name goes through changed() and reaches the
// world. Binding the bare members would store the value without marking the collider.
void reflect(ClassBuilder<Collider>& c) {
  c.field<&Collider::shape, &Collider::setShape>("shape")
      .field<&Collider::size, &Collider::setSize>("size")
      .field<&Collider::radius, &Collider::setRadius>("radius")
      .field<&Collider::height, &Collider::setHeight>("height")
      .field<&Collider::center, &Collider::setCenter>("center")
      .field<&Collider::isTrigger, &Collider::setTrigger>("isTrigger");
}

// Setter pairs again: a write by name marks the colliders on the body's object.
void reflect(ClassBuilder<RigidBody>& c) {
  c.field<&RigidBody::mass, &RigidBody::setMass>("mass")
      .field<&RigidBody::isKinematic, &RigidBody::setKinematic>("isKinematic")
      .field<&RigidBody::freezeRotation, &RigidBody::setFreezeRotation>("freezeRotation")
      .field<&RigidBody::useGravity, &RigidBody::setUseGravity>("useGravity")
      .field<&RigidBody::drag, &RigidBody::setDrag>("drag");
}

// Plain members: a write only stores the value, and no changed() tells the world about it.
void reflect(ClassBuilder<Joint>& c) {
  c.field("connectedBody", &Joint::connectedBody)
      .field("swingLimit", &Joint::swingLimit)
      .field("twistLimit", &Joint::twistLimit);
}

void reflect(ClassBuilder<CharacterController>& c) {
  c.field("stepOffset", &CharacterController::stepOffset)
      .field("slopeLimit", &CharacterController::slopeLimit);
}

}  // namespace engine
