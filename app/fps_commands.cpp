// The first-person package's driver commands ("fps hp", "fps kill ragdoll", ...). Every action
// goes through the package's own paths (damage, the held weapon's shot, the use action), so the
// game's rules run exactly as in play.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/driver_text.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "fps/body_part.h"
#include "fps/enemy_agent.h"
#include "fps/patrol_route.h"
#include "fps/player_controller.h"
#include "fps/weapon.h"
#include "fps/weapon_set.h"

namespace app {

namespace {

using engine::Engine;
using fps::BodyPart;
using fps::EnemyAgent;
using fps::PlayerController;

const std::string kOk = "ok";
constexpr int kMaxShots = 1000;       // a kill that takes more is reported as impossible
constexpr float kShotStandOff = 4.f;  // metres from the target when the player must move
constexpr float kUseStandOff = 1.5f;  // metres, well inside the use range

PlayerController* findPlayer(Driver& d, std::string& why) {
  engine::Scene* scene = d.engine().scene();
  PlayerController* p = PlayerController::instance;
  if (!scene) {
    why = "no scene loaded";
    return nullptr;
  }
  if (!p || &p->scene() != scene || p->object().destroyed()) {
    why = "no player in the scene";
    return nullptr;
  }
  return p;
}

std::string oneDecimal(float v) {
  double r = std::round(static_cast<double>(v) * 10.0) / 10.0;
  if (r == 0) r = 0;  // no "-0.0"
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.1f", r);
  return buf;
}

glm::vec3 aimPoint(const engine::SceneObject& o) {
  if (auto* c = o.getComponent<engine::Collider>()) return o.transform.transformPoint(c->center());
  return o.transform.position();
}

bool inSubtree(const engine::SceneObject* o, const engine::SceneObject& root) {
  for (; o; o = o->parent())
    if (o == &root) return true;
  return false;
}

// The level direction from `target` towards the player's camera (-z when right above it).
glm::vec3 sideOf(PlayerController& p, const glm::vec3& target) {
  glm::vec3 away = p.aimOrigin() - target;
  away.y = 0;
  return glm::length(away) > 1e-3f ? glm::normalize(away) : glm::vec3(0, 0, -1);
}

// Puts the player so that its camera stands `standOff` metres from `target` along the level
// direction `away`, at the camera's present height.
void standAt(PlayerController& p, const glm::vec3& target, const glm::vec3& away, float standOff) {
  glm::vec3 camera = p.aimOrigin();
  glm::vec3 wanted = target + away * standOff;
  wanted.y = camera.y;
  p.transform().setPosition(p.transform().position() + (wanted - camera));
}

// The same on the side the player came from.
void moveNear(PlayerController& p, const glm::vec3& target, float standOff) {
  standAt(p, target, sideOf(p, target), standOff);
}

// The aim from where the player stands meets `target` (a body part, or the enemy).
bool clearShot(PlayerController& p, float range, const engine::SceneObject& target) {
  // Bodies moved since the last step are where their objects are now.
  p.scene().extension<engine::PhysicsWorld>().syncTransforms();
  p.aimAt(aimPoint(target));
  engine::RaycastHit hit;
  return p.aimRaycast(range, hit) && inSubtree(hit.object, target);
}

// --- commands ------------------------------------------------------------------------------

std::string hpCommand(Driver& d, const std::string& rest) {
  if (!trim(rest).empty()) return Driver::error("fps hp takes no argument");
  std::string why;
  PlayerController* p = findPlayer(d, why);
  if (!p) return Driver::error(why);
  return formatFloat(p->hitPoints);
}

std::string hurtCommand(Driver& d, const std::string& rest) {
  std::optional<double> n = parseNumber(rest);
  if (!n || *n < 0 || *n > std::numeric_limits<float>::max())
    return Driver::error("fps hurt needs an amount of damage, 0 or more");
  std::string why;
  PlayerController* p = findPlayer(d, why);
  if (!p) return Driver::error(why);
  if (p->isDead()) return Driver::error("the player is dead");
  return runGameCode(d.engine(), [&] {
    fps::HitInfo hit;
    hit.attackerPosition = p->transform().position();
    p->damage(static_cast<float>(*n), hit);
    return kOk;
  });
}

enum class KillKind { Ragdoll, Plain, HeadShot };

BodyPart* headOf(const EnemyAgent& e) {
  for (BodyPart* part : e.bodyParts())
    if (part->headShotSound && !part->headShotCounted()) return part;
  return nullptr;
}

// A part that is not a head: the body first, else any other.
BodyPart* bodyOf(const EnemyAgent& e) {
  BodyPart* other = nullptr;
  for (BodyPart* part : e.bodyParts()) {
    if (part->headShotSound) continue;
    if (part->kind == static_cast<int32_t>(fps::BodyPartKind::Body)) return part;
    if (!other) other = part;
  }
  return other;
}

bool wanted(const EnemyAgent& e, KillKind kind) {
  if (e.isDead() || !e.object().activeInHierarchy()) return false;
  switch (kind) {
    case KillKind::Ragdoll:
      return e.ragdollBodies().size() > 1;
    case KillKind::Plain:
      return e.ragdollBodies().size() <= 1;
    case KillKind::HeadShot:
      return headOf(e) != nullptr;
  }
  return false;
}

std::string kill(Driver& d, PlayerController& p, KillKind kind) {
  fps::WeaponSet* set = p.weaponSet();
  fps::Weapon* weapon = set ? set->held() : nullptr;
  if (!weapon) return Driver::error("the player holds no weapon");

  EnemyAgent* enemy = nullptr;
  float best = std::numeric_limits<float>::max();
  for (EnemyAgent* e : d.engine().scene()->findAll<EnemyAgent>()) {
    if (!wanted(*e, kind)) continue;
    float dist = glm::distance(e->transform().position(), p.transform().position());
    if (dist < best) best = dist, enemy = e;
  }
  if (!enemy) {
    const char* what = kind == KillKind::Ragdoll ? "ragdoll"
                       : kind == KillKind::Plain ? "plain"
                                                 : "head-shot";
    return Driver::error(std::string("no living ") + what + " enemy");
  }

  BodyPart* part = kind == KillKind::HeadShot ? headOf(*enemy) : bodyOf(*enemy);
  const engine::SceneObject& target = part ? part->object() : enemy->object();
  // A head shot counts from less than 15 units only; leave a margin for the body's size.
  float limit = kind == KillKind::HeadShot ? fps::EnemyAgent::kHeadShotRange - 1.f : weapon->range;
  auto inReach = [&] {
    return glm::distance(aimPoint(target), p.transform().position()) < limit &&
           glm::distance(aimPoint(target), p.aimOrigin()) < weapon->range;
  };
  if (!inReach() || !clearShot(p, weapon->range, target)) {
    moveNear(p, aimPoint(target), kShotStandOff);
    if (!inReach() || !clearShot(p, weapon->range, target))
      return Driver::error("no clear shot at " + enemy->object().path());
  }
  for (int i = 0; i < kMaxShots && enemy->hitPoints > 0; ++i) {
    fps::ShotResult shot = weapon->shoot(p);
    if (!shot.hit || !inSubtree(shot.object, target))
      return Driver::error("the shot at " + enemy->object().path() + " went astray");
  }
  if (enemy->hitPoints > 0)
    return Driver::error("the held weapon cannot kill " + enemy->object().path());
  if (kind == KillKind::HeadShot && !part->headShotCounted())
    return Driver::error("the head shot at " + enemy->object().path() + " did not count");
  return kOk;
}

std::string killCommand(Driver& d, const std::string& rest) {
  std::string_view what = trim(rest);
  KillKind kind;
  if (what == "ragdoll") {
    kind = KillKind::Ragdoll;
  } else if (what == "plain") {
    kind = KillKind::Plain;
  } else if (what == "headshot") {
    kind = KillKind::HeadShot;
  } else {
    return Driver::error("fps kill needs ragdoll, plain or headshot");
  }
  std::string why;
  PlayerController* p = findPlayer(d, why);
  if (!p) return Driver::error(why);
  if (p->isDead()) return Driver::error("the player is dead");
  return runGameCode(d.engine(), [&] { return kill(d, *p, kind); });
}

std::string useCommand(Driver& d, const std::string& rest) {
  if (!trim(rest).empty()) return Driver::error("fps use takes no argument");
  std::string why;
  PlayerController* p = findPlayer(d, why);
  if (!p) return Driver::error(why);
  if (p->isDead()) return Driver::error("the player is dead");
  return runGameCode(d.engine(), [&]() -> std::string {
    engine::SceneObject* kit = nullptr;
    float best = std::numeric_limits<float>::max();
    for (engine::SceneObject* o : d.sceneObjects()) {
      if (!o->compareTag("Usable") || !o->activeInHierarchy()) continue;
      float dist = glm::distance(aimPoint(*o), p->aimOrigin());
      if (dist < best) best = dist, kit = o;
    }
    if (!kit) return Driver::error("nothing Usable in the scene");
    const glm::vec3 at = aimPoint(*kit);
    auto aimRests = [&] {
      p->scene().extension<engine::PhysicsWorld>().syncTransforms();
      p->aimAt(at);
      engine::RaycastHit hit;
      return p->aimRaycast(p->useRange, hit) && hit.object == kit;
    };
    bool rests = best <= p->useRange * 0.8f && aimRests();
    // A kit behind cover is reached from another side: the one the player came from first.
    const glm::vec3 sides[] = {sideOf(*p, at), {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& side : sides) {
      if (rests) break;
      standAt(*p, at, side, kUseStandOff);
      rests = aimRests();
    }
    if (!rests) return Driver::error("the aim does not rest on " + kit->path());
    p->pressUse();
    if (!p->releaseUse()) return Driver::error("the use of " + kit->path() + " was not taken");
    return kOk;
  });
}

std::string kitsCommand(Driver& d, const std::string& rest) {
  if (!trim(rest).empty()) return Driver::error("fps kits takes no argument");
  if (!d.engine().scene()) return Driver::error("no scene loaded");
  std::vector<std::string> out;
  for (engine::SceneObject* o : d.sceneObjects())
    if (o->compareTag("Usable") && o->activeInHierarchy()) out.push_back(o->path());
  return out.empty() ? "none" : join(out, " ");
}

// How far across (metres) the middle of an object's collider reaches from its centre.
float horizontalReach(const engine::SceneObject& o) {
  const auto* c = o.getComponent<engine::Collider>();
  if (!c) return 0.f;
  if (c->shape() == static_cast<int32_t>(engine::ShapeKind::Box))
    return 0.5f * std::max(c->size().x, c->size().z);
  return c->radius();
}

// Walks the player onto an object's place in one move of its character controller, as a step of
// play would: walls stop it and slide it along, and the trigger volumes it ends up in fire at the
// next frame's physics step. The object's own body stops it at arm's length, which counts.
std::string gotoCommand(Driver& d, const std::string& rest) {
  const std::string path(trim(rest));
  if (path.empty()) return Driver::error("fps goto needs an object's path");
  std::string why;
  PlayerController* p = findPlayer(d, why);
  if (!p) return Driver::error(why);
  if (p->isDead()) return Driver::error("the player is dead");
  engine::SceneObject* target = d.engine().scene()->find(path);
  if (!target || target->destroyed()) return Driver::error("no object " + path);
  auto* character = p->object().getComponent<engine::CharacterController>();
  if (!character) return Driver::error("the player has no CharacterController");
  constexpr float kMargin = 0.1f;  // metres: the skin the controller keeps, and rounding
  return runGameCode(d.engine(), [&]() -> std::string {
    // Bodies moved since the last step are where their objects are now.
    p->scene().extension<engine::PhysicsWorld>().syncTransforms();
    const glm::vec3 to = target->transform.position();
    glm::vec3 across = to - p->transform().position();
    across.y = 0.f;
    character->move(across);
    glm::vec3 left = to - p->transform().position();
    left.y = 0.f;
    const float reach = horizontalReach(p->object()) + horizontalReach(*target) + kMargin;
    if (glm::length(left) > reach)
      return Driver::error("the way to " + path + " is blocked; the player stopped " +
                           oneDecimal(glm::length(left)) + " m short");
    return kOk;
  });
}

std::string enemiesCommand(Driver& d, const std::string& rest) {
  if (!trim(rest).empty()) return Driver::error("fps enemies takes no argument");
  engine::Scene* scene = d.engine().scene();
  if (!scene) return Driver::error("no scene loaded");
  std::vector<fps::PatrolRoute*> routes = scene->findAll<fps::PatrolRoute>();
  std::vector<std::string> out;
  for (EnemyAgent* e : scene->findAll<EnemyAgent>()) {
    if (e->isDead()) continue;
    std::string route = "-";
    for (size_t i = 0; i < routes.size(); ++i)
      if (routes[i] == e->patrolRoute) route = std::to_string(i);
    glm::vec3 pos = e->transform().position();
    out.push_back(route + "@(" + oneDecimal(pos.x) + "," + oneDecimal(pos.y) + "," +
                  oneDecimal(pos.z) + ")");
  }
  return out.empty() ? "none" : join(out, " ");
}

std::string weaponCommand(Driver& d, const std::string& rest) {
  if (!trim(rest).empty()) return Driver::error("fps weapon takes no argument");
  std::string why;
  PlayerController* p = findPlayer(d, why);
  if (!p) return Driver::error(why);
  fps::WeaponSet* set = p->weaponSet();
  if (!set) return Driver::error("the player has no weapon set");
  if (set->heldPosition() < 0) return Driver::error("the player holds no weapon");
  return std::to_string(set->heldPosition());
}

// --- the view and the held weapon: look, aim, ammo, pos -------------------------------------

std::string lookCommand(Driver& d, const std::string& rest) {
  Split s = splitWord(trim(rest));
  std::optional<double> yaw = parseNumber(s.word), pitch = parseNumber(trim(s.rest));
  if (!yaw || !pitch || !std::isfinite(*yaw) || !std::isfinite(*pitch))
    return Driver::error("fps look needs DYAW DPITCH in degrees");
  std::string why;
  PlayerController* p = findPlayer(d, why);
  if (!p) return Driver::error(why);
  return runGameCode(d.engine(), [&] {
    p->turn(static_cast<float>(std::fmod(*yaw, 360.0)), static_cast<float>(*pitch));
    return kOk;
  });
}

std::string aimCommand(Driver& d, const std::string& rest) {
  std::string path(trim(rest));
  if (path.empty()) return Driver::error("fps aim needs an object path");
  std::string why;
  PlayerController* p = findPlayer(d, why);
  if (!p) return Driver::error(why);
  engine::SceneObject* target = d.engine().scene()->find(path);
  if (!target || target->destroyed()) return Driver::error("no object " + path);
  // An object without a collider of its own (an enemy's root) is aimed at by its first body.
  const engine::SceneObject* at = target;
  if (!target->getComponent<engine::Collider>())
    if (auto* c = target->getComponentInChildren<engine::Collider>()) at = &c->object();
  return runGameCode(d.engine(), [&] {
    p->aimAt(aimPoint(*at));
    return kOk;
  });
}

std::string ammoCommand(Driver& d, const std::string& rest) {
  if (!trim(rest).empty()) return Driver::error("fps ammo takes no argument");
  std::string why;
  PlayerController* p = findPlayer(d, why);
  if (!p) return Driver::error(why);
  fps::Weapon* w = p->weaponSet() ? p->weaponSet()->held() : nullptr;
  if (!w) return Driver::error("the player holds no weapon");
  std::string out = std::to_string(w->ammoInMagazine) + " " + std::to_string(w->spareAmmo);
  return w->reloading() ? out + " reloading" : out;
}

std::string posCommand(Driver& d, const std::string& rest) {
  if (!trim(rest).empty()) return Driver::error("fps pos takes no argument");
  std::string why;
  PlayerController* p = findPlayer(d, why);
  if (!p) return Driver::error(why);
  glm::vec3 pos = p->transform().position();
  float yaw = p->yaw();
  if (yaw >= 359.95f) yaw = 0.f;  // prints as 0.0, not 360.0
  return oneDecimal(pos.x) + " " + oneDecimal(pos.y) + " " + oneDecimal(pos.z) + " yaw " +
         oneDecimal(yaw) + " pitch " + oneDecimal(p->pitch());
}

}  // namespace

void registerFpsCommands(Driver& driver) {
  driver.addCommand("fps hp", hpCommand);
  driver.addCommand("fps hurt", hurtCommand);
  driver.addCommand("fps kill", killCommand);
  driver.addCommand("fps use", useCommand);
  driver.addCommand("fps kits", kitsCommand);
  driver.addCommand("fps goto", gotoCommand);
  driver.addCommand("fps enemies", enemiesCommand);
  driver.addCommand("fps weapon", weaponCommand);
  driver.addCommand("fps look", lookCommand);
  driver.addCommand("fps aim", aimCommand);
  driver.addCommand("fps ammo", ammoCommand);
  driver.addCommand("fps pos", posCommand);
}

}  // namespace app
