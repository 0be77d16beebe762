#include "app/autoplay_pilot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/driver.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "fps/body_part.h"
#include "fps/enemy_agent.h"
#include "fps/player_controller.h"
#include "fps/weapon.h"
#include "fps/weapon_set.h"
#include "maths/portable_rotation.h"
#include "missions/level_manager_script.h"

namespace app {

namespace {

using engine::Key;
using fps::EnemyAgent;
using fps::PlayerController;

constexpr float kYawStep = 12.f;        // degrees a frame: a quick thumb, not a snap
constexpr float kPitchStep = 8.f;       // degrees a frame
constexpr float kOnTarget = 3.f;        // degrees of turn still to go at which a shot is worth it
constexpr float kKitReach = 2.f;        // metres (flat) from a kit to look down and use it
constexpr float kKitOn = 0.3f;          // metres (flat): standing on it
constexpr float kProbe = 1.2f;          // metres ahead that must be free to walk on
constexpr float kSideProbe = 1.8f;      // metres to each side when choosing where to strafe
constexpr double kStuckCheck = 1.0;     // seconds between progress checks
constexpr float kStuckDistance = 0.4f;  // metres a walk must make in that time
constexpr double kSidestep = 1.0;       // seconds of strafing to get unstuck
constexpr double kKitPatience = 20.0;   // seconds to reach a kit before giving up on it
constexpr float kKitNear = 8.f;         // metres: a kit this close is worth a detour

float flatDistance(glm::vec3 a, glm::vec3 b) {
  a.y = b.y = 0.f;
  return glm::distance(a, b);
}

float yawOf(const glm::vec3& v) {
  return glm::degrees(maths::atan2(v.x, v.z));
}

glm::vec3 alongYaw(float degrees) {
  float r = glm::radians(degrees);
  return glm::vec3(maths::sin(r), 0.f, maths::cos(r));
}

// Where a player aims at an enemy: its body, else about chest high.
glm::vec3 torso(const EnemyAgent& e) {
  for (fps::BodyPart* part : e.bodyParts())
    if (part->kind == static_cast<int32_t>(fps::BodyPartKind::Body))
      return part->object().transform.position();
  return e.transform().position() + glm::vec3(0.f, 1.f, 0.f);
}

bool living(const EnemyAgent& e) {
  return !e.isDead() && e.object().activeInHierarchy();
}

// Only enemies that die as ragdolls count towards the mission; fight the others when they
// are in the way.
bool counts(const EnemyAgent& e) {
  return e.ragdollBodies().size() > 1;
}

float weaponRange(const PlayerController& p) {
  if (fps::WeaponSet* set = p.weaponSet())
    if (fps::Weapon* w = set->held()) return w->range;
  return 100.f;
}

}  // namespace

MissionPilot::MissionPilot(engine::Engine& engine, Driver& driver)
    : engine_(engine), driver_(driver) {}

void MissionPilot::release() {
  engine::Input& in = engine_.input();
  for (int k = 0; k < static_cast<int>(Key::Count); ++k) in.setKey(static_cast<Key>(k), false);
  in.look = glm::vec2(0.f);
  in.move = glm::vec2(0.f);
}

void MissionPilot::newMission() {
  generation_ = engine_.sceneGeneration();
  kits_.clear();
  for (engine::SceneObject* o : driver_.sceneObjects())
    if (o->compareTag("Usable")) kits_.push_back(o);
  unreachableKits_.clear();
  kit_ = nullptr;
  useHeld_ = false;
  strafe_ = 1;
  strafeUntil_ = 0;
  lastPositionTime_ = engine_.time().realTime;
  lastPosition_ = glm::vec3(std::numeric_limits<float>::max());
}

void MissionPilot::steer() {
  release();
  engine::Scene* scene = engine_.scene();
  PlayerController* p = PlayerController::instance;
  if (!scene || !p || &p->scene() != scene || p->object().destroyed() || p->isDead()) return;
  if (engine_.time().timeScale <= 0.f) return;  // paused or over: nothing to steer
  if (engine_.sceneGeneration() != generation_) newMission();

  missions::LevelManagerScript* lm = missions::LevelManagerScript::instance;
  if (lm && &lm->scene() != scene) lm = nullptr;
  if (lm && lm->HelpDialogue && lm->HelpDialogue->activeInHierarchy())
    driver_.execute("click HelpOKButton");
  int32_t heals = lm ? lm->healChances : 0;
  // The heal button heals nothing at 5 hit points or less; no use pressing it then.
  if (p->hitPoints <= kHealAt && p->hitPoints > missions::LevelManagerScript::kHealAbove &&
      heals >= 1)
    driver_.execute("click HealPlayer");

  // Progress check: a walk that makes no way is blocked by something the probes missed.
  double now = engine_.time().realTime;
  glm::vec3 pos = p->transform().position();
  if (now - lastPositionTime_ >= kStuckCheck) {
    if (wantedToMove_ && glm::distance(pos, lastPosition_) < kStuckDistance) {
      strafe_ = -strafe_;
      strafeUntil_ = now + kSidestep;
    }
    lastPosition_ = pos;
    lastPositionTime_ = now;
    wantedToMove_ = false;
  }

  Sight target = chooseTarget(*p);
  // Kits: fetched when hurt with no heal left (fighting on the way), and picked up on the way
  // when near and nothing is in sight.
  engine::SceneObject* kit = chooseKit(pos);
  if (kit) {
    bool hurt = p->hitPoints <= kHealAt && heals < 1;
    bool near = !target.inSight && glm::distance(kit->transform.position(), pos) <= kKitNear;
    if (!hurt && !near) kit = nullptr;
  }
  // A kit that cannot be reached in good time (behind something, out of the aim) is let be.
  if (kit != kit_) kit_ = kit, kitSince_ = now;
  if (kit && now - kitSince_ > kKitPatience) {
    unreachableKits_.insert(kit);
    kit = kit_ = nullptr;
  }

  if (kit) {
    // Walk onto it (a kit is also picked up by touch), and tap Use once the aim rests on it.
    float away = flatDistance(kit->transform.position(), pos);
    if (away <= kKitReach)
      useKit(*p, *kit);
    else if (target.inSight)
      fireAt(*p, target);
    else  // eyes level, so an enemy is seen as soon as it is in the open
      turnToward(*p, kit->transform.position() + glm::vec3(0.f, p->aimOrigin().y - pos.y, 0.f));
    walkToward(*p, kit->transform.position(), kKitOn);
  } else if (target.inSight) {
    fireAt(*p, target);  // and stand: walking in only brings more enemies into sight
  } else if (target.enemy) {
    turnToward(*p, target.point);
    walkToward(*p, target.point, 0.f);
  }
}

void MissionPilot::fireAt(PlayerController& p, const Sight& target) {
  float left = turnToward(p, target.point);
  engine::RaycastHit hit;
  if (left < kOnTarget && p.aimRaycast(weaponRange(p), hit) && hit.object) {
    EnemyAgent* e = hit.object->getComponentInParent<EnemyAgent>();
    if (e && !e->isDead()) engine_.input().setKey(Key::Fire, true);
  }
}

MissionPilot::Sight MissionPilot::chooseTarget(PlayerController& p) const {
  auto& world = p.scene().extension<engine::PhysicsWorld>();
  glm::vec3 eye = p.aimOrigin();
  float range = weaponRange(p);
  Sight seen, hunted;
  float seenBest = std::numeric_limits<float>::max(), huntedBest = seenBest;
  bool huntedCounts = false;
  for (EnemyAgent* e : p.scene().findAll<EnemyAgent>()) {
    if (!living(*e)) continue;
    glm::vec3 point = torso(*e);
    glm::vec3 d = point - eye;
    float dist = glm::length(d);
    bool inSight = false;
    if (dist < 1e-3f) {
      inSight = true;
    } else if (dist <= range) {
      engine::RaycastHit hit;
      inSight = world.raycast(eye, d / dist, dist + 0.5f, hit, &p.object(), false) && hit.object &&
                hit.object->getComponentInParent<EnemyAgent>() == e;
    }
    if (inSight && dist < seenBest) {
      seenBest = dist;
      seen = {e, point, dist, true};
    }
    // Enemies that count come first when hunting; the mission ends only with them.
    bool c = counts(*e);
    if ((c && !huntedCounts) || (c == huntedCounts && dist < huntedBest)) {
      huntedBest = dist;
      huntedCounts = c;
      hunted = {e, point, dist, false};
    }
  }
  return seen.enemy ? seen : hunted;
}

engine::SceneObject* MissionPilot::chooseKit(const glm::vec3& from) const {
  engine::SceneObject* nearest = nullptr;
  float best = std::numeric_limits<float>::max();
  for (engine::SceneObject* k : kits_) {
    if (!k->activeInHierarchy() || unreachableKits_.count(k)) continue;
    float dist = glm::distance(k->transform.position(), from);
    if (dist < best) best = dist, nearest = k;
  }
  return nearest;
}

float MissionPilot::turnToward(PlayerController& p, const glm::vec3& point) {
  glm::vec3 d = point - p.aimOrigin();
  float flat = std::sqrt(d.x * d.x + d.z * d.z);
  float yawLeft =
      flat > 1e-4f ? std::remainder(yawOf(d) - yawOf(p.transform().forward()), 360.f) : 0.f;
  float pitch = std::clamp(glm::degrees(maths::atan2(d.y, flat)), -PlayerController::kMaxPitch,
                           PlayerController::kMaxPitch);
  float pitchLeft = pitch - p.pitch();
  float yawStep = std::clamp(yawLeft, -kYawStep, kYawStep);
  float pitchStep = std::clamp(pitchLeft, -kPitchStep, kPitchStep);
  float sensitivity = p.lookSensitivity != 0.f ? p.lookSensitivity : 1.f;
  engine_.input().look = glm::vec2(yawStep, pitchStep) / sensitivity;
  return std::max(std::abs(yawLeft - yawStep), std::abs(pitchLeft - pitchStep));
}

void MissionPilot::walkToward(PlayerController& p, const glm::vec3& goal, float stopAt) {
  glm::vec3 to = goal - p.transform().position();
  to.y = 0;
  if (glm::length(to) <= stopAt) return;
  wantedToMove_ = true;
  engine::Input& in = engine_.input();
  float facing = yawOf(p.transform().forward());
  // The stick points the way to go, whichever way the player looks: one of eight directions.
  float way = std::round(std::remainder(yawOf(to) - facing, 360.f) / 45.f) * 45.f;
  if (engine_.time().realTime < strafeUntil_) {
    way += 90.f * static_cast<float>(strafe_);
  } else if (blockedAlong(p, facing + way, kProbe)) {
    // Something in the way: slide along it, to the freer side.
    bool rightBlocked = blockedAlong(p, facing + way + 90.f, kSideProbe);
    bool leftBlocked = blockedAlong(p, facing + way - 90.f, kSideProbe);
    if (strafe_ > 0 && rightBlocked && !leftBlocked) strafe_ = -1;
    if (strafe_ < 0 && leftBlocked && !rightBlocked) strafe_ = 1;
    way += 90.f * static_cast<float>(strafe_);
  }
  glm::vec3 stick = alongYaw(way);  // x: right, z: forward
  in.setKey(Key::Forward, stick.z > 0.38f);
  in.setKey(Key::Backward, stick.z < -0.38f);
  in.setKey(Key::Right, stick.x > 0.38f);
  in.setKey(Key::Left, stick.x < -0.38f);
}

bool MissionPilot::blockedAlong(PlayerController& p, float yawDegrees, float length) const {
  auto& world = p.scene().extension<engine::PhysicsWorld>();
  engine::RaycastHit hit;
  if (!world.raycast(p.centre(), alongYaw(yawDegrees), length, hit, &p.object(), false))
    return false;
  // An enemy in the way is a target, not a wall.
  return !(hit.object && hit.object->getComponentInParent<EnemyAgent>());
}

void MissionPilot::useKit(PlayerController& p, engine::SceneObject& kit) {
  float left = turnToward(p, kit.transform.position());
  if (useHeld_) {  // the tap's release: Use is up again this frame
    useHeld_ = false;
    return;
  }
  engine::RaycastHit hit;
  if (left < kOnTarget && p.aimRaycast(p.useRange, hit) && hit.object == &kit) {
    engine_.input().setKey(Key::Use, true);
    useHeld_ = true;
  }
}

}  // namespace app
