#include "fps/enemy_agent.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "fps/body_part.h"
#include "fps/effect_sound.h"
#include "fps/patrol_route.h"
#include "fps/player_controller.h"

namespace fps {

namespace {
constexpr float kFacingDegrees = 10.f;  // fires only when this close to facing the player
constexpr float kFallSeconds = 0.5f;    // the plain death's fall
const glm::vec3 kUp(0.f, 1.f, 0.f);

bool inSubtreeOf(const engine::SceneObject* o, const engine::SceneObject& root) {
  for (; o; o = o->parent())
    if (o == &root) return true;
  return false;
}

float wrapDegrees(float d) {
  d = std::fmod(d + 180.f, 360.f);
  if (d < 0) d += 360.f;
  return d - 180.f;
}
}  // namespace

void EnemyAgent::Awake() {
  // The parts are kinematic while the enemy lives: they walk with it until the ragdoll takes over.
  for (engine::RigidBody* body : ragdollBodies()) body->isKinematic = true;
}

void EnemyAgent::Start() {
  rt_.nextShotTime = engine().time().time;
  if (!patrolRoute)
    engine().log().write("EnemyAgent on " + object().path() + " has no patrolRoute; it stands");
}

void EnemyAgent::Update() {
  double dt = engine().time().deltaTime;
  if (rt_.dead || dt <= 0) return;  // a frozen game: nobody moves or fires
  double now = engine().time().time;

  PlayerController* player = PlayerController::instance;
  if (player &&
      (&player->scene() != &scene() || player->isDead() || !player->object().activeInHierarchy()))
    player = nullptr;

  bool seen = player && canSee(*player);
  if (seen) {
    rt_.state = EnemyState::Attack;
    rt_.lastSeen = now;
  } else if (rt_.state == EnemyState::Attack &&
             (!player || now - rt_.lastSeen >= loseInterestTime)) {
    rt_.state = EnemyState::Patrol;
  }

  if (rt_.state == EnemyState::Patrol) patrol(dt);
  if (rt_.state == EnemyState::Attack && seen) attack(*player, dt);
}

glm::vec3 EnemyAgent::eyePosition() const {
  return transform().position() + kUp * eyeHeight;
}

bool EnemyAgent::canSee(const PlayerController& player) const {
  glm::vec3 eye = eyePosition();
  glm::vec3 d = player.centre() - eye;
  float dist = glm::length(d);
  if (dist > sightRange) return false;
  if (dist < 1e-4f) return true;
  engine::RaycastHit hit;
  auto& world = scene().extension<engine::PhysicsWorld>();
  if (!world.raycast(eye, d / dist, dist + 0.5f, hit, &object(), false)) return false;
  return inSubtreeOf(hit.object, player.object());
}

void EnemyAgent::patrol(double dt) {
  size_t n = patrolRoute ? patrolRoute->pointCount() : 0;
  if (n == 0) return;
  rt_.point %= n;
  glm::vec3 target = patrolRoute->point(rt_.point);
  glm::vec3 d = target - transform().position();
  float dist = glm::length(d);
  if (dist <= pointReachedDistance) {
    rt_.point = (rt_.point + 1) % n;
    return;
  }
  float step = std::min(dist, walkSpeed * static_cast<float>(dt));
  transform().setPosition(transform().position() + d / dist * step);
  turnTowards(d, dt);
}

void EnemyAgent::attack(PlayerController& player, double dt) {
  if (!turnTowards(player.centre() - transform().position(), dt)) return;
  double now = engine().time().time;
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
    float wobble = std::tan(glm::radians(std::min(spread, 45.f)));
    dir = glm::normalize(dir + engine().random().insideUnitSphere() * wobble);
  }
  playEffect(object(), fireSound);
  engine::RaycastHit hit;
  auto& world = scene().extension<engine::PhysicsWorld>();
  if (!world.raycast(eye, dir, sightRange + 1.f, hit, &object(), false)) return;
  if (!inSubtreeOf(hit.object, player.object())) return;
  HitInfo info;
  info.fromPlayer = false;
  info.explosion = false;
  info.attackerPosition = transform().position();
  player.damage(damage, info);
}

bool EnemyAgent::turnTowards(const glm::vec3& direction, double dt) {
  if (direction.x * direction.x + direction.z * direction.z < 1e-8f) return true;
  glm::vec3 f = transform().forward();
  float current = glm::degrees(std::atan2(f.x, f.z));
  float wanted = glm::degrees(std::atan2(direction.x, direction.z));
  float diff = wrapDegrees(wanted - current);
  float step = turnSpeed * static_cast<float>(dt);
  float yaw = std::abs(diff) <= step ? wanted : current + (diff > 0 ? step : -step);
  transform().setRotation(glm::angleAxis(glm::radians(yaw), kUp));
  return std::abs(wrapDegrees(wanted - yaw)) <= kFacingDegrees;
}

// --- damage and death ----------------------------------------------------------------------

void EnemyAgent::applyDamage(float amount, const HitInfo& hit, BodyPart* part) {
  if (!std::isfinite(amount) || amount < 0) {
    engine().log().write("EnemyAgent.applyDamage on " + object().path() + " refused the amount " +
                         std::to_string(amount));
    return;
  }
  hitPoints -= amount;
  if (hitPoints <= 0) {
    if (ragdollBodies().size() > 1) {
      bool first = !rt_.ragdollActive;
      if (first) activateRagdoll();
      if (events().enemyDiedRagdoll) events().enemyDiedRagdoll(*this, first);
    } else {
      if (!rt_.dead) {
        die();
        if (object().activeInHierarchy()) StartRoutine(FallOver());
      }
      if (events().enemyDiedPlain) events().enemyDiedPlain(*this);
    }
  }
  bool headShot =
      hit.fromPlayer && !hit.explosion && part && part->headShotSound && hitPoints <= 0 &&
      glm::distance(part->transform().position(), hit.attackerPosition) < kHeadShotRange;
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
  for (engine::RigidBody* body : ragdollBodies()) body->isKinematic = false;
  // At once rather than at the next step: the killing shot pushes the bodies it just freed.
  scene().extension<engine::PhysicsWorld>().syncTransforms();
}

engine::FrameRoutine EnemyAgent::FallOver() {
  glm::quat from = transform().rotation();
  glm::vec3 axis = transform().right();
  float t = 0;
  while (t < kFallSeconds) {
    co_await engine::NextFrame{};
    t = std::min(kFallSeconds, t + static_cast<float>(engine().time().deltaTime));
    float k = t / kFallSeconds;
    transform().setRotation(glm::angleAxis(glm::radians(90.f * k * k), axis) * from);
  }
}

std::vector<BodyPart*> EnemyAgent::bodyParts() const {
  std::vector<BodyPart*> out;
  object().visit([&](engine::SceneObject& o) {
    if (o.destroyed()) return;
    for (BodyPart* p : o.getComponents<BodyPart>()) out.push_back(p);
  });
  return out;
}

std::vector<engine::RigidBody*> EnemyAgent::ragdollBodies() const {
  std::vector<engine::RigidBody*> out;
  for (BodyPart* p : bodyParts())
    if (auto* body = p->object().getComponent<engine::RigidBody>()) out.push_back(body);
  return out;
}

}  // namespace fps
