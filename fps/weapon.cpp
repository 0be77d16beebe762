/*
 * Runs one weapon's firing, reloading and ammunition. tryFire() is the gate: it checks reload,
 * interval and magazine, then hands over to shoot(), which casts the ray, deals the damage and
 * sets off sound, vibration and effects. A reload is only a stored end time; the rounds move when
 * startReload() or tryFire() next settles it through finishReloadIfDue(), so the ammo fields can
 * lag behind reloading().
 */
#include "fps/weapon.h"

#include <algorithm>
#include <cmath>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/reflection.h"
#include "fps/body_part.h"
#include "fps/effect_sound.h"
#include "fps/enemy_agent.h"
#include "fps/haptic_feel.h"
#include "fps/hit_scan.h"
#include "fps/player_controller.h"
#include "fps/weapon_effects.h"
#include "fps/weapon_set.h"
#include "maths/portable_math.h"

namespace fps {

double Weapon::now() const {
  return engine().time().time;
}

void Weapon::fillAmmo() {
  ammoInMagazine = std::max(0, magazine);
  spareAmmo = std::max(0, maxSpareAmmo);
  // Drops a running reload, which would otherwise block shots until its end time.
  rt_.reloading = false;
}

// Turns false once the time is up, even if the rounds have not been moved yet.
bool Weapon::reloading() const {
  return rt_.reloading && now() < rt_.reloadDoneTime;
}

void Weapon::finishReloadIfDue() {
  if (!rt_.reloading || now() < rt_.reloadDoneTime) return;
  rt_.reloading = false;
  // With a magazine of 30, 12 rounds left and 10 spare, the room is 18 and 10 move, leaving 22 and
  // 0. Negative counts are treated as 0.
  int32_t room = std::max(0, magazine - std::max(0, ammoInMagazine));
  int32_t moved = std::min(room, std::max(0, spareAmmo));
  ammoInMagazine = std::max(0, ammoInMagazine) + moved;
  spareAmmo -= moved;
}

void Weapon::startReload() {
  // Settles a reload that has run out; its leftover flag would otherwise make the next line
  // refuse.
  finishReloadIfDue();
  if (rt_.reloading || ammoInMagazine >= magazine || spareAmmo <= 0) return;
  rt_.reloading = true;
  rt_.reloadDoneTime = now() + std::max(0.f, reloadTime);
}

bool Weapon::tryFire(PlayerController& shooter) {
  finishReloadIfDue();
  if (rt_.reloading || now() < rt_.nextShotTime) return false;
  if (ammoInMagazine <= 0) {
    // An empty weapon reloads by itself, so a held fire key carries on shooting afterwards.
    startReload();
    return false;
  }
  double interval = 1.0;
  if (fireRate > 0) {
    // A fireRate of 10 gives 0.1 s between shots.
    interval = 1.0 / fireRate;
  } else if (!rt_.loggedBadRate) {
    rt_.loggedBadRate = true;
    engine().log().write("Weapon on " + object().path() +
                         " has a fireRate of 0 or less; it fires once a second");
  }
  // Counted from now, so waiting earns no burst. Set before shoot(), so a call back into tryFire()
  // during the shot is held off.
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
  // Comes before the vibration, which needs to know whether the shot killed.
  ShotResult out = ray(shooter);
  // The kill's pattern says more than the shot's tick, so it takes the shot's place.
  vibrate(engine(), out.killed ? Feel::Kill : Feel::Shot);
  if (WeaponSet* set = object().getComponentInParent<WeaponSet>())
    set->effects().shotFired(*this, out, now());
  return out;
}

glm::vec3 Weapon::shotDirection(PlayerController& shooter) {
  glm::vec3 aim = shooter.aimDirection();
  // Down the sights the cone can only shrink: a spread of 4 with an aimSpread of 0.25 gives 1
  // degree.
  float cone = spread * (shooter.aiming() ? std::clamp(aimSpread, 0.f, 1.f) : 1.f);
  if (!(cone > 0.f) || !std::isfinite(cone)) return aim;
  // A point within the cone's disc one metre out, from the game's seeded numbers so runs repeat.
  glm::vec3 side = glm::normalize(
      glm::cross(aim, std::abs(aim.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0)));
  // Together with side, this spans the plane across the aim in which the shot is scattered.
  glm::vec3 up = glm::cross(side, aim);
  engine::Random& r = engine().random();
  // The square root spreads the points evenly over the disc; without it they would crowd at the
  // centre. A random value of 0.25 lands at half the radius.
  float radius = maths::tan(glm::radians(std::min(cone, 45.f))) * std::sqrt(r.value());
  float angle = r.range(0.f, 6.2831853f);
  return glm::normalize(aim + (side * maths::cos(angle) + up * maths::sin(angle)) * radius);
}

ShotResult Weapon::ray(PlayerController& shooter) {
  ShotResult out;
  engine::RaycastHit hit;
  glm::vec3 direction = shotDirection(shooter);
  auto& world = shooter.scene().extension<engine::PhysicsWorld>();
  if (!hitScan(world, shooter.aimOrigin(), direction, range, hit, &shooter.object()) || !hit.object)
    return out;
  out.hit = true;
  out.object = hit.object;
  out.point = hit.point;
  out.part = hit.object->getComponent<BodyPart>();
  out.enemy = out.part ? out.part->agent() : hit.object->getComponentInParent<EnemyAgent>();
  // Other objects end here: the hit is reported, but there is no damage and no push.
  if (!out.enemy) return out;
  float multiplier = out.part ? out.part->damageMultiplier : 1.f;
  HitInfo info;
  info.fromPlayer = true;
  info.explosion = false;
  info.attackerPosition = shooter.transform().position();
  // Read before the damage, so a shot into a body already dead counts as a hit but not as a kill.
  bool wasAlive = !out.enemy->isDead();
  out.enemy->applyDamage(damage * multiplier, info, out.part);
  ++rt_.hits;
  if (wasAlive && out.enemy->isDead()) {
    ++rt_.kills;
    out.killed = true;
  }
  // A ragdoll (perhaps made by this very shot) is knocked back along the shot.
  if (auto* body = hit.object->getComponent<engine::RigidBody>(); body && !body->isKinematic())
    body->addImpulse(direction * impulse, out.point);
  return out;
}

// Only settings and ammo counts are exposed; timers and shot counters in rt_ stay out.
void reflect(engine::ClassBuilder<Weapon>& c) {
  c.field("damage", &Weapon::damage)
      .field("fireRate", &Weapon::fireRate)
      .field("magazine", &Weapon::magazine)
      .field("reloadTime", &Weapon::reloadTime)
      .field("range", &Weapon::range)
      .field("owned", &Weapon::owned)
      .field("ammoInMagazine", &Weapon::ammoInMagazine)
      .field("spareAmmo", &Weapon::spareAmmo)
      .field("maxSpareAmmo", &Weapon::maxSpareAmmo)
      .field("spread", &Weapon::spread)
      .field("aimZoom", &Weapon::aimZoom)
      .field("aimSpread", &Weapon::aimSpread)
      .field("impulse", &Weapon::impulse)
      .field("fireSound", &Weapon::fireSound);
}

}  // namespace fps
