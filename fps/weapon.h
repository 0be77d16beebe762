// A hitscan weapon of the player: a ray from the camera, damage times the hit part's multiplier
// through the enemy's damage path. Rate, magazine and reload are kept in game (scaled) time, so
// a frozen game neither fires nor reloads.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/reflection_fwd.h"
#include "fps/fresh_on_copy.h"

namespace engine {
struct AudioClip;
class SceneObject;
}  // namespace engine

namespace fps {

class PlayerController;
class EnemyAgent;
class BodyPart;

struct ShotResult {
  bool hit = false;
  engine::SceneObject* object = nullptr;  // what the ray met first
  EnemyAgent* enemy = nullptr;            // the enemy it belongs to, if any
  BodyPart* part = nullptr;               // the body part hit, if any
  glm::vec3 point{0.f};
  bool killed = false;  // the shot took the enemy's last hit points
};

class Weapon : public engine::Component {
 public:
  float damage = 25.f;
  float fireRate = 5.f;     // shots per second
  int32_t magazine = 30;    // rounds per magazine
  float reloadTime = 1.5f;  // seconds
  float range = 100.f;      // metres
  bool owned = false;       // the player has it; the weapon set gives every weapon at its start
  int32_t ammoInMagazine = 0;
  int32_t spareAmmo = 0;
  int32_t maxSpareAmmo = 120;
  float impulse = 3.f;  // pushes a ragdoll part it hits (newton seconds)
  float spread = 0.f;   // degrees: a hip shot leaves within this angle of the aim
  // Down the sights: the view's field narrows by this factor, and the spread is aimSpread of the
  // hip's.
  float aimZoom = 1.5f;
  float aimSpread = 0.4f;
  const engine::AudioClip* fireSound = nullptr;

  // A full magazine and all the spare ammunition the weapon can carry.
  void fillAmmo();
  // Fires one round when the rate, the magazine and any reload allow; an empty magazine starts
  // a reload instead. Returns whether a round was fired.
  bool tryFire(PlayerController& shooter);
  // The shot itself, ammunition and rate aside: its sound, the ray from the shooter's aim, and on
  // an enemy damage × the part's multiplier with the shooter as attacker; then the weapon set's
  // effects (flash, recoil, the mark where it landed).
  ShotResult shoot(PlayerController& shooter);
  // Starts a reload when the magazine is not full and there is spare ammunition.
  void startReload();
  bool reloading() const;

  // Shots fired, those that hit an enemy and those that killed one, since the scene began: what
  // the HUD's hit and kill markers follow.
  uint64_t shotsFired() const { return rt_.shots; }
  uint64_t enemyHits() const { return rt_.hits; }
  uint64_t kills() const { return rt_.kills; }
  // Seconds of game time left of the reload running, 0 for none.
  float reloadSecondsLeft() const;
  // Completes a reload whose time is up; the weapon set calls it every frame, so the magazine
  // is full as soon as the reload ends, not only at the next shot.
  void finishReloadIfDue();

 private:
  double now() const;
  ShotResult ray(PlayerController& shooter);
  glm::vec3 shotDirection(PlayerController& shooter);

  struct Runtime {
    double nextShotTime = -1e300;
    double reloadDoneTime = 0;
    bool reloading = false;
    bool loggedBadRate = false;
    uint64_t shots = 0, hits = 0, kills = 0;
  };
  FreshOnCopy<Runtime> rt_;
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<Weapon>& c);

}  // namespace fps
