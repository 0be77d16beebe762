#include "fps/weapon.h"

#include <algorithm>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "fps/body_part.h"
#include "fps/effect_sound.h"
#include "fps/enemy_agent.h"
#include "fps/player_controller.h"
#include "fps/weapon_effects.h"
#include "fps/weapon_set.h"

namespace fps {

double Weapon::now() const {
  return engine().time().time;
}

void Weapon::fillAmmo() {
  ammoInMagazine = std::max(0, magazine);
  spareAmmo = std::max(0, maxSpareAmmo);
  rt_.reloading = false;
}

bool Weapon::reloading() const {
  return rt_.reloading && now() < rt_.reloadDoneTime;
}

void Weapon::finishReloadIfDue() {
  if (!rt_.reloading || now() < rt_.reloadDoneTime) return;
  rt_.reloading = false;
  int32_t room = std::max(0, magazine - std::max(0, ammoInMagazine));
  int32_t moved = std::min(room, std::max(0, spareAmmo));
  ammoInMagazine = std::max(0, ammoInMagazine) + moved;
  spareAmmo -= moved;
}

void Weapon::startReload() {
  finishReloadIfDue();
  if (rt_.reloading || ammoInMagazine >= magazine || spareAmmo <= 0) return;
  rt_.reloading = true;
  rt_.reloadDoneTime = now() + std::max(0.f, reloadTime);
}

bool Weapon::tryFire(PlayerController& shooter) {
  finishReloadIfDue();
  if (rt_.reloading || now() < rt_.nextShotTime) return false;
  if (ammoInMagazine <= 0) {
    startReload();
    return false;
  }
  double interval = 1.0;
  if (fireRate > 0) {
    interval = 1.0 / fireRate;
  } else if (!rt_.loggedBadRate) {
    rt_.loggedBadRate = true;
    engine().log().write("Weapon on " + object().path() +
                         " has a fireRate of 0 or less; it fires once a second");
  }
  rt_.nextShotTime = now() + interval;
  --ammoInMagazine;
  shoot(shooter);
  return true;
}

float Weapon::reloadSecondsLeft() const {
  return reloading() ? static_cast<float>(rt_.reloadDoneTime - now()) : 0.f;
}

ShotResult Weapon::shoot(PlayerController& shooter) {
  ++rt_.shots;
  playEffect(object(), fireSound);
  ShotResult out = ray(shooter);
  if (WeaponSet* set = object().getComponentInParent<WeaponSet>())
    set->effects().shotFired(*this, out, now());
  return out;
}

ShotResult Weapon::ray(PlayerController& shooter) {
  ShotResult out;
  engine::RaycastHit hit;
  if (!shooter.aimRaycast(range, hit) || !hit.object) return out;
  out.hit = true;
  out.object = hit.object;
  out.point = hit.point;
  out.part = hit.object->getComponent<BodyPart>();
  out.enemy = out.part ? out.part->agent() : hit.object->getComponentInParent<EnemyAgent>();
  if (!out.enemy) return out;
  float multiplier = out.part ? out.part->damageMultiplier : 1.f;
  HitInfo info;
  info.fromPlayer = true;
  info.explosion = false;
  info.attackerPosition = shooter.transform().position();
  glm::vec3 direction = shooter.aimDirection();
  bool wasAlive = !out.enemy->isDead();
  out.enemy->applyDamage(damage * multiplier, info, out.part);
  ++rt_.hits;
  if (wasAlive && out.enemy->isDead()) ++rt_.kills;
  // A ragdoll (perhaps made by this very shot) is knocked back along the shot.
  if (auto* body = hit.object->getComponent<engine::RigidBody>(); body && !body->isKinematic)
    body->addImpulse(direction * impulse, out.point);
  return out;
}

}  // namespace fps
