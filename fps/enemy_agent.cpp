/*
 * Runs an enemy from patrol through sight and firing to its death. Awake and Start prepare one
 * simulated body for the living enemy, and Update then walks the route or attacks, depending on
 * the sight answer it holds. locateHit finds the part a ray strikes, while applyDamage takes the
 * hit points and ends the life in a ragdoll or a plain fall. They share rt_, where parts and
 * shapes run in parallel by index and the dead flag stops Update.
 */
#include "fps/enemy_agent.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/reflection.h"
#include "fps/body_part.h"
#include "fps/effect_sound.h"
#include "fps/hit_scan.h"
#include "fps/patrol_route.h"
#include "fps/player_controller.h"
#include "maths/portable_rotation.h"

namespace fps {

namespace {
constexpr float kFacingDegrees = 10.f;  // fires only when this close to facing the player
constexpr float kFallSeconds = 0.5f;    // the plain death's fall
const glm::vec3 kUp(0.f, 1.f, 0.f);

// Hands out the sight phases of a scene's enemies in the order they start.
struct SightSchedule : engine::SceneExtension {
  explicit SightSchedule(engine::Scene&) {}
  uint64_t next = 0;
};

constexpr float kLivingBodyMargin = 0.02f;  // metres around the parts

// The corners of a collider's shape in its object's space (before its scale).
std::vector<glm::vec3> shapeCorners(const engine::Collider& c) {
  glm::vec3 half(0.5f);
  switch (static_cast<engine::ShapeKind>(c.shape())) {
    case engine::ShapeKind::Sphere:
      half = glm::vec3(c.radius());
      break;
    case engine::ShapeKind::Capsule:
      // The half height is never less than the radius: height 1 with radius 0.6 gives 0.6, not
      // 0.5, as a capsule cannot be shorter than its two caps.
      half = glm::vec3(c.radius(), std::max(c.height() * 0.5f, c.radius()), c.radius());
      break;
    default:
      half = c.size() * 0.5f;
  }
  std::vector<glm::vec3> out;
  // The bits of i choose the signs of x, y and z: i = 5 gives +x, -y, +z.
  for (int i = 0; i < 8; ++i)
    out.push_back(c.center() + glm::vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y,
                                         i & 4 ? half.z : -half.z));
  return out;
}

// The fields a part's world shape is built from, as bits (a write of another value, even -0 for
// 0, is a rebuild; NaN compares equal to itself).
std::array<uint32_t, 9> shapeFields(const engine::Collider& c) {
  return {std::bit_cast<uint32_t>(c.shape()),    std::bit_cast<uint32_t>(c.size().x),
          std::bit_cast<uint32_t>(c.size().y),   std::bit_cast<uint32_t>(c.size().z),
          std::bit_cast<uint32_t>(c.radius()),   std::bit_cast<uint32_t>(c.height()),
          std::bit_cast<uint32_t>(c.center().x), std::bit_cast<uint32_t>(c.center().y),
          std::bit_cast<uint32_t>(c.center().z)};
}

// Brings an angle within half a turn of 0: 270 becomes -90 and -190 becomes 170. fmod keeps the
// sign of its first operand, hence the turn added to a negative result.
float wrapDegrees(float d) {
  d = std::fmod(d + 180.f, 360.f);
  if (d < 0) d += 360.f;
  return d - 180.f;
}
}  // namespace

void EnemyAgent::Awake() {
  // The parts are kinematic while the enemy lives: they walk with it until the ragdoll takes over.
  for (engine::RigidBody* body : ragdollBodies()) body->setKinematic(true);
  prepareLivingBody();
}

void EnemyAgent::prepareLivingBody() {
  // After death the parts must stay simulated as a ragdoll; another pass would switch their
  // colliders off.
  if (rt_.ragdollActive || rt_.dead) return;
  rt_.parts = bodyParts();
  // Both lists must have the same length, because locateHit uses one index for the two.
  rt_.shapes.assign(rt_.parts.size(), PartShape{});
  // applyDamage makes the same count to choose the kind of death, so the two tests have to agree.
  if (ragdollBodies().size() <= 1) return;  // one body already
  // The parts leave the simulation but can still be hit: locateHit tests their shapes itself.
  for (BodyPart* p : rt_.parts)
    if (auto* c = p->object().getComponent<engine::Collider>()) c->setSimulated(false);
  // When Start calls again and the living body exists, only the lists and the parts' switches are
  // renewed.
  if (rt_.livingBody) return;
  engine::SceneObject& o = object();
  auto* own = o.getComponent<engine::Collider>();
  if (!own) {
    // A box around the parts, in this object's space.
    glm::mat4 toOwn = glm::inverse(o.transform.localToWorld());
    // The bounds start inverted, so the first corner sets both. With no corner at all lo stays
    // above hi, which the test below catches along with NaN.
    glm::vec3 lo(INFINITY), hi(-INFINITY);
    for (BodyPart* p : rt_.parts) {
      auto* c = p->object().getComponent<engine::Collider>();
      if (!c) continue;
      glm::mat4 m = toOwn * p->object().transform.localToWorld();
      for (const glm::vec3& corner : shapeCorners(*c)) {
        glm::vec3 at(m * glm::vec4(corner, 1.f));
        lo = glm::min(lo, at);
        hi = glm::max(hi, at);
      }
    }
    if (!(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z)) return;  // no part has a shape
    own = &o.addComponent<engine::Collider>();
    own->setShape(static_cast<int32_t>(engine::ShapeKind::Box));
    own->setCenter((lo + hi) * 0.5f);
    // The margin counts on both sides: parts spanning 1.8 give a box of 1.84.
    own->setSize(hi - lo + glm::vec3(2.f * kLivingBodyMargin));
    own->visible = false;  // the parts are what the player sees
  }
  own->setSimulated(true);
  // Kinematic, because patrol and turnTowards write the transform directly.
  if (!o.getComponent<engine::RigidBody>()) o.addComponent<engine::RigidBody>().setKinematic(true);
  rt_.livingBody = own;
}

// Finds the nearest struck part from cached world shapes. hit is written only on success, so a
// caller's earlier values survive a false result.
bool EnemyAgent::locateHit(const glm::vec3& origin, const glm::vec3& direction,
                           engine::RaycastHit& hit) const {
  engine::Collider* best = nullptr;
  float bestDistance = INFINITY;
  glm::vec3 bestNormal(0.f);
  for (size_t i = 0; i < rt_.parts.size(); ++i) {
    const engine::SceneObject& o = rt_.parts[i]->object();
    if (o.destroyed()) continue;
    PartShape& s = rt_.shapes[i];
    // A changed component count is the cue to look the collider up again. Clearing the pose keeps
    // the old collider's shape from passing as current.
    if (o.components().size() != s.components) {
      s.collider = o.getComponent<engine::Collider>();
      s.components = o.components().size();
      s.pose = 0;
    }
    engine::Collider* c = s.collider;
    if (!c || c->isTrigger()) continue;
    uint64_t pose = 0, scale = 0;
    o.transform.versions(pose, scale);
    std::array<uint32_t, 9> fields = shapeFields(*c);
    // The world shape is rebuilt only after a move, a rescale or a changed collider field; a part
    // at rest costs just these comparisons.
    if (pose != s.pose || scale != s.scale || fields != s.fields) {
      s.world = worldShape(*c);
      s.pose = pose;
      s.scale = scale;
      s.fields = fields;
    }
    if (passesWide(s.world, origin, direction)) continue;  // most parts, without a call
    float d = 0.f;
    glm::vec3 n(0.f);
    // The comparison is strict, so of two parts at the same distance the earlier in the list wins.
    if (rayHitsShape(s.world, origin, direction, d, n) && d < bestDistance) {
      best = c;
      bestDistance = d;
      bestNormal = n;
    }
  }
  if (!best) return false;
  hit.collider = best;
  hit.object = &best->object();
  hit.point = origin + direction * bestDistance;
  hit.normal = bestNormal;
  hit.distance = bestDistance;
  return true;
}

void EnemyAgent::Start() {
  prepareLivingBody();  // parts added after Awake
  // Consecutive phases spread the sight tests over frames: if kSightEveryFrames were 4, phases 0
  // to 3 would each look on a different frame.
  rt_.sightPhase = scene().extension<SightSchedule>().next++;
  rt_.nextShotTime = engine().time().time;
  if (!patrolRoute)
    engine().log().write("EnemyAgent on " + object().path() + " has no patrolRoute; it stands");
}

void EnemyAgent::Update() {
  double dt = engine().time().deltaTime;
  if (rt_.dead || dt <= 0) return;  // a frozen game: nobody moves or fires
  double now = engine().time().time;

  PlayerController* player = PlayerController::instance;
  // A player who is dead, inactive or in another scene counts as no player at all.
  if (player &&
      (&player->scene() != &scene() || player->isDead() || !player->object().activeInHierarchy()))
    player = nullptr;

  // Sight is looked at every few frames, staggered; the answer holds in between.
  uint64_t frame = engine().time().frameCount;
  // Losing the player clears the answer at once, and a first look or a changed player does not
  // wait for the phase.
  if (!player) {
    rt_.seen = false;
  } else if (!rt_.looked || rt_.lookedAt != player ||
             (frame + rt_.sightPhase) % kSightEveryFrames == 0) {
    rt_.seen = canSee(*player);
    rt_.looked = true;
  }
  rt_.lookedAt = player;
  bool seen = rt_.seen;
  // Out of sight, the enemy stays in Attack without moving or firing until loseInterestTime has
  // passed: last seen at 10 with a time of 3, it patrols again from 13. Without a player it does
  // so at once.
  if (seen) {
    rt_.state = EnemyState::Attack;
    rt_.lastSeen = now;
  } else if (rt_.state == EnemyState::Attack &&
             (!player || now - rt_.lastSeen >= loseInterestTime)) {
    rt_.state = EnemyState::Patrol;
  }

  if (rt_.state == EnemyState::Patrol) patrol(dt);
  // seen is true only while player is set, so the dereference holds.
  if (rt_.state == EnemyState::Attack && seen) attack(*player, dt);
}

glm::vec3 EnemyAgent::eyePosition() const {
  return transform().position() + kUp * eyeHeight;
}

bool EnemyAgent::canSee(const PlayerController& player) const {
  // Range and angle first: most enemies are culled without a ray.
  glm::vec3 eye = eyePosition();
  glm::vec3 d = player.centre() - eye;
  float dist2 = glm::dot(d, d);
  // Written as a negated test so that a NaN distance also counts as out of range.
  if (!(dist2 <= sightRange * sightRange)) return false;
  // Practically at the eye there is no direction to divide out, so the player counts as seen.
  if (dist2 < 1e-8f) return true;
  float dist = std::sqrt(dist2);
  if (sightAngle < 360.f) {
    glm::vec3 f = transform().forward();
    // sightAngle is the full cone: 90 allows 45 degrees to either side, a dot product of at least
    // about 0.707.
    float half = glm::radians(std::max(sightAngle, 0.f) * 0.5f);
    if (glm::dot(f, d / dist) < maths::cos(half)) return false;
  }
  auto& world = scene().extension<engine::PhysicsWorld>();
  return hitScanReaches(world, eye, d / dist, dist + 0.5f, player.object(), &object());
}

void EnemyAgent::patrol(double dt) {
  if (!patrolRoute) return;
  const std::vector<engine::SceneObject*>& points = patrolRoute->points();
  size_t n = points.size();
  if (n == 0) return;
  // Brings the index back into range in case the route has become shorter.
  rt_.point %= n;
  engine::Transform& t = transform();
  glm::vec3 here = t.position();
  glm::vec3 d = points[rt_.point]->transform.position() - here;
  float dist = glm::length(d);
  // Arrival only picks the next point, and walking resumes in the next Update. With a reach of 0
  // or more, it also keeps a zero dist from the division below.
  if (dist <= pointReachedDistance) {
    rt_.point = (rt_.point + 1) % n;
    return;
  }
  // Capped at the remaining distance so the point is not overshot: speed 2 over 0.05 s allows 0.1,
  // but with 0.06 left the step is 0.06.
  float step = std::min(dist, walkSpeed * static_cast<float>(dt));
  t.setPosition(here + d / dist * step);
  turnTowards(d, dt);
}

void EnemyAgent::attack(PlayerController& player, double dt) {
  if (!turnTowards(player.centre() - transform().position(), dt)) return;
  double now = engine().time().time;
  // Also keeps a zero fireRate from the division below. The next shot is timed from now, so a late
  // one is not made up by a burst: a rate of 4 leaves at least 0.25 s between shots.
  if (fireRate <= 0 || now < rt_.nextShotTime) return;
  rt_.nextShotTime = now + 1.0 / fireRate;
  fireAt(player);
}

void EnemyAgent::fireAt(PlayerController& player) {
  glm::vec3 eye = eyePosition();
  glm::vec3 d = player.centre() - eye;
  float dist = glm::length(d);
  if (dist < 1e-4f) return;
  glm::vec3 dir = d / dist;
  if (spread > 0) {
    // The largest offset for a unit direction: 5 degrees gives about 0.087. The cap at 45 holds it
    // to about 1, as the tangent grows without bound towards 90.
    float wobble = maths::tan(glm::radians(std::min(spread, 45.f)));
    dir = glm::normalize(dir + engine().random().insideUnitSphere() * wobble);
  }
  // Played before the hit test, so shots that miss are heard too.
  playEffect(object(), fireSound);
  auto& world = scene().extension<engine::PhysicsWorld>();
  if (!hitScanReaches(world, eye, dir, sightRange + 1.f, player.object(), &object())) return;
  HitInfo info;
  info.fromPlayer = false;
  info.explosion = false;
  info.attackerPosition = transform().position();
  player.damage(damage, info);
}

// Turns about the vertical by at most one frame's share of turnSpeed and tells whether the enemy
// then faces the direction within kFacingDegrees. attack fires only on true.
bool EnemyAgent::turnTowards(const glm::vec3& direction, double dt) {
  // A direction straight up or down has no heading, so it counts as faced.
  if (direction.x * direction.x + direction.z * direction.z < 1e-8f) return true;
  glm::vec3 f = transform().forward();
  // The signed angle from the facing to the direction, about the vertical: one atan2.
  float cross = f.z * direction.x - f.x * direction.z;
  float dot = f.x * direction.x + f.z * direction.z;
  // Facing +z with the target at +x, cross is 1 and dot 0, which gives +90 degrees.
  float diff = glm::degrees(maths::atan2(cross, dot));
  float step = turnSpeed * static_cast<float>(dt);
  // Within 0.01 degrees nothing is written, which leaves the transform unchanged. A tilted enemy
  // goes on, since the yaw-only rotation below sets it upright.
  if (std::abs(diff) <= kFacingDegrees * 1e-3f && std::abs(f.y) < 1e-6f) return true;  // on it
  float current = glm::degrees(maths::atan2(f.x, f.z));
  float yaw = std::abs(diff) <= step ? current + diff : current + (diff > 0 ? step : -step);
  transform().setRotation(maths::angleAxis(glm::radians(yaw), kUp));
  // Judges what is left after the step: with a step of 9, a difference of 30 leaves 21 and gives
  // false, while 15 leaves 6 and gives true.
  return std::abs(wrapDegrees(diff - (yaw - current))) <= kFacingDegrees;
}

// --- damage and death ----------------------------------------------------------------------

void EnemyAgent::applyDamage(float amount, const HitInfo& hit, BodyPart* part) {
  // A negative amount would heal, and a NaN would make every later test of hitPoints false.
  if (!std::isfinite(amount) || amount < 0) {
    engine().log().write("EnemyAgent.applyDamage on " + object().path() + " refused the amount " +
                         std::to_string(amount));
    return;
  }
  hitPoints -= amount;
  if (hitPoints <= 0) {
    if (ragdollBodies().size() > 1) {
      // Later hits on the fallen body come here as well; first tells the listener which one
      // killed.
      bool first = !rt_.ragdollActive;
      if (first) activateRagdoll();
      if (events().enemyDiedRagdoll) events().enemyDiedRagdoll(*this, first);
    } else {
      // The fall starts once, whereas the event below is raised for every hit that leaves
      // hitPoints at 0 or less.
      if (!rt_.dead) {
        die();
        if (object().activeInHierarchy()) StartRoutine(FallOver());
      }
      if (events().enemyDiedPlain) events().enemyDiedPlain(*this);
    }
  }
  // The part's sound, not its kind, marks it as a head. hitPoints is read after the subtraction,
  // so the killing shot itself qualifies.
  bool headShot =
      hit.fromPlayer && !hit.explosion && part && part->headShotSound && hitPoints <= 0 &&
      glm::distance(part->transform().position(), hit.attackerPosition) < kHeadShotRange;
  // countHeadShot sets its flag, so it is asked last, once all other conditions hold.
  if (headShot && part->countHeadShot()) {
    part->playHeadShotSound();
    if (events().killingHeadShot) events().killingHeadShot(*this, *part);
  }
}

void EnemyAgent::die() {
  rt_.dead = true;
  rt_.state = EnemyState::Dead;
}

void EnemyAgent::activateRagdoll() {
  rt_.ragdollActive = true;
  die();
  // The living body leaves the world and the parts' bodies (and their joints) join it.
  if (rt_.livingBody) rt_.livingBody->setSimulated(false);
  // Collected afresh, so parts added since the last preparation are freed too.
  for (engine::RigidBody* body : ragdollBodies()) {
    body->setKinematic(false);
    if (auto* c = body->object().getComponent<engine::Collider>()) c->setSimulated(true);
  }
  // At once rather than at the next step: the killing shot pushes the bodies it just freed.
  scene().extension<engine::PhysicsWorld>().syncTransforms();
}

engine::FrameRoutine EnemyAgent::FallOver() {
  // Start rotation and axis are kept, so each frame is computed from the start and no rounding
  // error builds up.
  glm::quat from = transform().rotation();
  glm::vec3 axis = transform().right();
  float t = 0;
  while (t < kFallSeconds) {
    co_await engine::NextFrame{};
    t = std::min(kFallSeconds, t + static_cast<float>(engine().time().deltaTime));
    // Squaring k makes the fall speed up: 22.5 degrees at half time, then exactly 90 at the end,
    // because t is capped.
    float k = t / kFallSeconds;
    transform().setRotation(maths::angleAxis(glm::radians(90.f * k * k), axis) * from);
  }
}

std::vector<BodyPart*> EnemyAgent::bodyParts() const {
  std::vector<BodyPart*> out;
  object().visit([&](engine::SceneObject& o) {
    // A destroyed object can still be met in the tree, and its parts must not enter the lists.
    if (o.destroyed()) return;
    for (BodyPart* p : o.getComponents<BodyPart>()) out.push_back(p);
  });
  return out;
}

// Parts without a rigid body are left out, so this count can be lower than that of bodyParts.
std::vector<engine::RigidBody*> EnemyAgent::ragdollBodies() const {
  std::vector<engine::RigidBody*> out;
  for (BodyPart* p : bodyParts())
    if (auto* body = p->object().getComponent<engine::RigidBody>()) out.push_back(body);
  return out;
}

void reflect(engine::ClassBuilder<EnemyAgent>& c) {
  // Only the tuning fields are listed; the runtime state in rt_ stays out of reach by name.
  c.field("patrolRoute", &EnemyAgent::patrolRoute)
      .field("hitPoints", &EnemyAgent::hitPoints)
      .field("walkSpeed", &EnemyAgent::walkSpeed)
      .field("turnSpeed", &EnemyAgent::turnSpeed)
      .field("sightRange", &EnemyAgent::sightRange)
      .field("damage", &EnemyAgent::damage)
      .field("fireRate", &EnemyAgent::fireRate)
      .field("spread", &EnemyAgent::spread)
      .field("loseInterestTime", &EnemyAgent::loseInterestTime)
      .field("eyeHeight", &EnemyAgent::eyeHeight)
      .field("pointReachedDistance", &EnemyAgent::pointReachedDistance)
      .field("sightAngle", &EnemyAgent::sightAngle)
      .field("fireSound", &EnemyAgent::fireSound);
}

}  // namespace fps
