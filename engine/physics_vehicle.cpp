// The raycast vehicle: built on its chassis once the chassis body is in the world, stepped by
// Bullet as an action inside every sub-step, and taken apart when the chassis leaves.
#include "engine/physics_vehicle.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>

#include "engine/physics_internal.h"
#include "engine/reflection.h"
#include "engine/scene.h"

namespace engine {

using namespace physics_detail;

namespace {

// A NaN or infinite control counts as released: infinity gives 0, not 1. Finite values are
// clamped, so -3 becomes -1 with lo -1, and 0 with lo 0.
float clampUnit(float v, float lo) {
  return std::isfinite(v) ? std::clamp(v, lo, 1.f) : 0.f;
}

// Zero and negative values take the fallback too, so this suits only settings for which 0 is not a
// meaningful choice.
float positiveOr(float v, float fallback) {
  return std::isfinite(v) && v > 0.f ? v : fallback;
}

// Wheel rays see solid colliders only: not triggers (a finish volume would hide the road), not
// the car's own parts.
class WheelRaycaster : public btVehicleRaycaster {
 public:
  WheelRaycaster(btDynamicsWorld& world, const SceneObject& car) : world_(world), car_(car) {}

  // Bullet takes a non-null return as ground under the wheel and null as a wheel in the air;
  // `result` is filled only on a hit.
  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override {
    struct Callback : btCollisionWorld::ClosestRayResultCallback {
      Callback(const btVector3& f, const btVector3& t, const SceneObject& car)
          : ClosestRayResultCallback(f, t), car_(car) {}
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
        Collider* c = colliderOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        // Rejected here, before the hit is recorded: the callback keeps just the closest hit, so a
        // trigger thrown out afterwards would already have replaced the road behind it.
        if (!c || !c->runtime || c->runtime->bodyKey.trigger) return false;
        return !isUnder(c->object(), &car_);
      }
      const SceneObject& car_;
    } cb(from, to, car_);
    world_.rayTest(from, to, cb);
    if (!cb.hasHit()) return nullptr;
    auto* body = const_cast<btRigidBody*>(btRigidBody::upcast(cb.m_collisionObject));
    if (!body || !body->hasContactResponse()) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.safeNormalize();
    // A fraction of the way from `from` to `to`, not metres; Bullet multiplies it by the wheel's
    // ray length.
    result.m_distFraction = cb.m_closestHitFraction;
    return body;
  }

 private:
  btDynamicsWorld& world_;
  const SceneObject& car_;
};

}  // namespace

// Outlives the Bullet vehicle: taking the car apart clears `car`, `raycaster` and `chassis` but
// keeps `rest` and `warned` for the next build.
struct RaycastVehicle::Runtime {
  // Bullet's vehicle with our controls applied before, and the wheel objects placed after, each
  // sub-step.
  class Car : public btRaycastVehicle {
   public:
    Car(const btVehicleTuning& t, btRigidBody* chassis, btVehicleRaycaster* rc,
        RaycastVehicle& owner)
        : btRaycastVehicle(t, chassis, rc), owner_(owner) {}
    void updateAction(btCollisionWorld* world, btScalar step) override {
      // Kinematic (code moves it) or static: nothing to drive.
      if (getRigidBody()->getInvMass() == 0.f) return;
      applyControls();
      btRaycastVehicle::updateAction(world, step);
      placeWheels();
    }

   private:
    void applyControls();
    void placeWheels();
    RaycastVehicle& owner_;
  };

  // Null while the vehicle is not registered with a world; activation, deactivation and the
  // destructor decide by it.
  PhysicsWorld::Impl* world = nullptr;
  // Borrowed from the chassis collider's runtime, so it must be cleared before that body is
  // destroyed.
  btRigidBody* chassis = nullptr;
  // Declared before `car`, which holds a raw pointer to it, so that the car is destroyed first.
  std::unique_ptr<WheelRaycaster> raycaster;
  std::unique_ptr<Car> car;
  std::vector<glm::vec3> rest;  // each wheel's centre at rest, in the chassis object's space
  bool warned = false;
};

// Reads the component's fields afresh in each sub-step, so changes to the controls and their
// maxima need no rebuild. With throttle 0.5 and maxEngineForce 3000, each rear wheel gets 1500.
void RaycastVehicle::Runtime::Car::applyControls() {
  const RaycastVehicle& v = owner_;
  float throttle = clampUnit(v.throttle, -1.f);
  float brake = clampUnit(v.brake, 0.f);
  float steer = clampUnit(v.steer, -1.f);
  float force = throttle * (std::isfinite(v.maxEngineForce) ? v.maxEngineForce : 0.f);
  float brakeForce = brake * (std::isfinite(v.maxBrakeForce) ? v.maxBrakeForce : 0.f);
  float angle = glm::radians(steer * (std::isfinite(v.maxSteerAngle) ? v.maxSteerAngle : 0.f));
  for (int i = 0; i < getNumWheels(); ++i) {
    bool front = i < 2;
    // Any braking cuts the engine: Bullet ignores a wheel's brake while its engine force is
    // non-zero, so throttle and brake together would leave the rear wheels unbraked.
    applyEngineForce(front || brakeForce > 0.f ? 0.f : force, i);
    setBrake(brakeForce, i);
    setSteeringValue(front ? angle : 0.f, i);
  }
  // A resting chassis sleeps; a control keeps it awake.
  if (throttle != 0.f || brake != 0.f || steer != 0.f) getRigidBody()->activate(true);
}

// Converts Bullet's world-space wheel poses into local ones, so the wheels follow when the chassis
// object itself is written back after the step.
void RaycastVehicle::Runtime::Car::placeWheels() {
  SceneObject& self = owner_.object();
  Collider* c = primaryCollider(self);
  glm::vec3 center = c ? c->center() : glm::vec3(0.f);
  btTransform toChassis = getRigidBody()->getWorldTransform().inverse();
  for (int i = 0; i < getNumWheels() && static_cast<size_t>(i) < owner_.wheels.size(); ++i) {
    // The pose is relative to the chassis object, so it would be wrong for a wheel that now hangs
    // from another parent.
    SceneObject* w = owner_.wheels[static_cast<size_t>(i)];
    if (!w || w->parent() != &self) continue;
    // Bullet clears the contact flag when it places a wheel; keep what this step found.
    bool contact = getWheelInfo(i).m_raycastInfo.m_isInContact;
    // False asks for the body's current transform, not an interpolated one, to match the one
    // inverted in `toChassis`.
    updateWheelTransform(i, false);
    // wheelsOnGround reads this flag after the step.
    getWheelInfo(i).m_raycastInfo.m_isInContact = contact;
    btTransform local = toChassis * getWheelInfo(i).m_worldTransform;
    // The body's origin is the collider's centre, so the centre is added to get back to the
    // object's origin.
    glm::vec3 p = toGlm(local.getOrigin()) + center;
    glm::quat q = toGlm(local.getRotation());
    if (!finite(p) || !finite(q)) continue;
    w->transform.setLocalPosition(p);
    w->transform.setLocalRotation(glm::normalize(q));
  }
}

// --- the world's side --------------------------------------------------------------------------

void PhysicsWorld::Impl::addVehicle(RaycastVehicle& v) {
  if (std::find(vehicles.begin(), vehicles.end(), &v) == vehicles.end()) vehicles.push_back(&v);
  // A runtime left by an earlier removeVehicle is reused, and with it the rest positions taken
  // before the wheels were moved.
  if (!v.runtime) v.runtime = std::make_unique<RaycastVehicle::Runtime>();
  v.runtime->world = this;
}

// The world holds a raw pointer to the action, so it is removed before the car is destroyed.
// Clearing `world` at the end keeps a later deactivation or destruction from calling into a world
// that has gone.
void PhysicsWorld::Impl::removeVehicle(RaycastVehicle& v) {
  if (v.runtime && v.runtime->car) world->removeAction(v.runtime->car.get());
  if (v.runtime) {
    v.runtime->car.reset();
    v.runtime->raycaster.reset();
    v.runtime->chassis = nullptr;
    v.runtime->world = nullptr;
  }
  vehicles.erase(std::remove(vehicles.begin(), vehicles.end(), &v), vehicles.end());
}

// Called while a collider leaves, before its body is destroyed. The vehicle stays in the list, so
// buildVehicles can build it again on a new body.
void PhysicsWorld::Impl::detachVehicles(const btRigidBody* body) {
  for (RaycastVehicle* v : vehicles) {
    RaycastVehicle::Runtime& r = *v->runtime;
    if (!r.car || r.chassis != body) continue;
    world->removeAction(r.car.get());
    r.car.reset();
    r.raycaster.reset();
    r.chassis = nullptr;
  }
}

// Runs in every advance, after the colliders are synced and before the step, so a chassis that has
// just joined gets its car in the same frame. Vehicles that cannot be built yet are tried again
// next time.
void PhysicsWorld::Impl::buildVehicles() {
  for (RaycastVehicle* v : vehicles) {
    RaycastVehicle::Runtime& r = *v->runtime;
    if (r.car) continue;
    SceneObject& self = v->object();
    Collider* c = primaryCollider(self);
    if (!c || !c->runtime || !c->runtime->inBullet ||
        c->runtime->bodyKey.kind != BodyKind::Dynamic) {
      // Only a missing component is reported, and once; a body that is kinematic or not in Bullet
      // yet is waited for quietly.
      if (!r.warned && (!c || !self.getComponent<RigidBody>()))
        warn(self.path() + ": RaycastVehicle needs a Collider and a dynamic RigidBody; not built");
      r.warned = r.warned || !c || !self.getComponent<RigidBody>();
      continue;
    }
    // Where the scene put the wheels is where they rest; later frames move them.
    if (r.rest.size() != v->wheels.size()) {
      r.rest.clear();
      // A null entry gets a placeholder, which keeps `rest` in step with the indices of `wheels`.
      for (SceneObject* w : v->wheels)
        r.rest.push_back(w ? w->transform.localPosition() : glm::vec3(0.f));
    }
    r.chassis = c->runtime->body.get();
    r.raycaster = std::make_unique<WheelRaycaster>(*world, self);
    btRaycastVehicle::btVehicleTuning tuning;
    // The tuning is filled in below: its values reach Bullet through addWheel, which copies them
    // into each wheel. Later changes to these fields, the radius or the roll influence therefore
    // wait for a rebuild.
    r.car = std::make_unique<RaycastVehicle::Runtime::Car>(tuning, r.chassis, r.raycaster.get(), *v);
    r.car->setCoordinateSystem(0, 1, 2);  // right +X, up +Y, forward +Z, as our transforms
    const float radius = positiveOr(v->wheelRadius, 0.4f);
    // Unlike the other settings, a finite zero or negative length becomes 0.01 and not the
    // default.
    const float restLength = std::isfinite(v->suspensionRestLength)
                                 ? std::max(v->suspensionRestLength, 0.01f)
                                 : 0.3f;
    tuning.m_suspensionStiffness = positiveOr(v->suspensionStiffness, 25.f);
    tuning.m_suspensionDamping = positiveOr(v->suspensionDamping, 3.f);
    tuning.m_suspensionCompression = positiveOr(v->suspensionCompression, 4.f);
    tuning.m_frictionSlip = positiveOr(v->frictionSlip, 2.f);
    // Bullet wants centimetres: a rest length of 0.3 gives 30, enough for the spring to compress
    // fully.
    tuning.m_maxSuspensionTravelCm = restLength * 100.f;
    // A heavy car on stiff springs needs more than Bullet's default cap.
    tuning.m_maxSuspensionForce = 1e6f;
    const glm::vec3 offset = c->center();
    for (size_t i = 0; i < v->wheels.size(); ++i) {
      if (!v->wheels[i]) {
        warn(self.path() + ": RaycastVehicle wheel " + std::to_string(i) + " is none; skipped");
        continue;
      }
      // The suspension hangs from above the resting wheel centre, in the chassis body's space.
      glm::vec3 top = r.rest[i] - offset + glm::vec3(0.f, restLength, 0.f);
      // Bullet takes a wheel's forward as up cross axle: (0,1,0) x (-1,0,0) = (0,0,1), so the axle
      // must point to -X for +Z to be forward. The reference holds only until the next addWheel,
      // which may move the array.
      btWheelInfo& info = r.car->addWheel(toBt(top), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                          restLength, radius, tuning, i < 2);
      // Zero is a valid choice here, so positiveOr would not do.
      info.m_rollInfluence =
          std::isfinite(v->rollInfluence) ? std::clamp(v->rollInfluence, 0.f, 1.f) : 0.1f;
      info.m_wheelsDampingRelaxation = tuning.m_suspensionDamping;
      info.m_wheelsDampingCompression = tuning.m_suspensionCompression;
    }
    // Added last, once the wheels are in place; the world does not own the action.
    world->addAction(r.car.get());
  }
}

// --- the component -----------------------------------------------------------------------------

RaycastVehicle::RaycastVehicle() = default;

// `runtime` is left out because a Bullet vehicle belongs to one chassis; the copy gets its own
// when activated. A new setting has to be added to this list or copies fall back to its default.
RaycastVehicle::RaycastVehicle(const RaycastVehicle& o)
    : Component(o),
      wheels(o.wheels),
      wheelRadius(o.wheelRadius),
      suspensionRestLength(o.suspensionRestLength),
      suspensionStiffness(o.suspensionStiffness),
      suspensionDamping(o.suspensionDamping),
      suspensionCompression(o.suspensionCompression),
      frictionSlip(o.frictionSlip),
      rollInfluence(o.rollInfluence),
      maxEngineForce(o.maxEngineForce),
      maxBrakeForce(o.maxBrakeForce),
      maxSteerAngle(o.maxSteerAngle),
      throttle(o.throttle),
      brake(o.brake),
      steer(o.steer) {}

RaycastVehicle::~RaycastVehicle() {
  if (runtime && runtime->world) runtime->world->removeVehicle(*this);
}

void RaycastVehicle::onActivated() {
  if (object().isTemplate()) return;
  // A repeated activation changes nothing while the vehicle is registered.
  if (runtime && runtime->world) return;
  // Built at the next step: the chassis body joins the world with its own component.
  scene().extension<PhysicsWorld>().impl().addVehicle(*this);
}

void RaycastVehicle::onDeactivated() {
  if (runtime && runtime->world) runtime->world->removeVehicle(*this);
}

// `car` and `chassis` are set and cleared together, so callers may use the chassis once this is
// true.
bool RaycastVehicle::built() const {
  return runtime && runtime->car;
}

// Projects the velocity on the chassis' +Z axis: facing +Z, a velocity of (3, 0, 4) gives 4, and
// the sideways slide is left out.
float RaycastVehicle::forwardSpeed() const {
  if (!built()) return 0.f;
  const btRigidBody& b = *runtime->chassis;
  btVector3 forward = b.getWorldTransform().getBasis().getColumn(2);
  float s = b.getLinearVelocity().dot(forward);
  return std::isfinite(s) ? s : 0.f;
}

// Counts the flags placeWheels preserved, so it reflects the last sub-step, not a new ray cast.
int RaycastVehicle::wheelsOnGround() const {
  if (!built()) return 0;
  int n = 0;
  for (int i = 0; i < runtime->car->getNumWheels(); ++i)
    if (runtime->car->getWheelInfo(i).m_raycastInfo.m_isInContact) ++n;
  return n;
}

void reflect(ClassBuilder<RaycastVehicle>& c) {
  c.field("wheels", &RaycastVehicle::wheels)
      .field("wheelRadius", &RaycastVehicle::wheelRadius)
      .field("suspensionRestLength", &RaycastVehicle::suspensionRestLength)
      .field("suspensionStiffness", &RaycastVehicle::suspensionStiffness)
      .field("suspensionDamping", &RaycastVehicle::suspensionDamping)
      .field("suspensionCompression", &RaycastVehicle::suspensionCompression)
      .field("frictionSlip", &RaycastVehicle::frictionSlip)
      .field("rollInfluence", &RaycastVehicle::rollInfluence)
      .field("maxEngineForce", &RaycastVehicle::maxEngineForce)
      .field("maxBrakeForce", &RaycastVehicle::maxBrakeForce)
      .field("maxSteerAngle", &RaycastVehicle::maxSteerAngle)
      .field("throttle", &RaycastVehicle::throttle)
      .field("brake", &RaycastVehicle::brake)
      .field("steer", &RaycastVehicle::steer);
}

}  // namespace engine
