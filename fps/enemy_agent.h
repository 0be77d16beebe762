// An enemy: walks its patrol route in a loop, notices the player within sight range and clear
// line of sight, turns to face and fires hitscan shots at the player, and goes back to its route
// when the player has stayed out of sight for a while. Its body parts (BodyPart) are its hit
// locations; with more than one rigid body among them it dies as a ragdoll.
//
// While it lives, a ragdoll enemy is one kinematic body in the physics world (its own collider,
// or a box fitted around its parts when it has none): its parts' colliders are kept out of the
// world, and shots that meet the body are looked through to the part they cross (hitScan). The
// parts' bodies and joints join the world at its death. Sight is looked at every few frames,
// staggered between enemies, and only when the player is within range and angle.
//
// Death events, raised inside applyDamage for every hit that leaves hitPoints <= 0 (so hits on a
// corpse raise them again):
//   more than one ragdoll body: enemyDiedRagdoll(firstDeath = the ragdoll was made by this hit)
//   at most one:                enemyDiedPlain
// A killing head shot (see applyDamage) raises killingHeadShot after the death event.
#pragma once

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"
#include "fps/events.h"
#include "fps/fresh_on_copy.h"
#include "fps/hit_scan.h"

namespace engine {
struct AudioClip;
class Collider;
class RigidBody;
struct RaycastHit;
}  // namespace engine

namespace fps {

class BodyPart;
class PatrolRoute;
class PlayerController;

enum class EnemyState { Patrol, Attack, Dead };

class EnemyAgent final : public engine::SceneScript {
 public:
  PatrolRoute* patrolRoute = nullptr;
  float hitPoints = 100.f;
  float walkSpeed = 1.5f;        // metres per second along the route
  float turnSpeed = 270.f;       // degrees per second
  float sightRange = 25.f;       // metres
  float damage = 5.f;            // per shot that hits the player
  float fireRate = 1.f;          // shots per second
  float spread = 2.f;            // degrees off the line to the player, at most
  float loseInterestTime = 3.f;  // seconds out of sight before going back to the route
  float eyeHeight = 1.6f;        // metres above the enemy's origin; shots start there
  float pointReachedDistance = 0.2f;
  float sightAngle = 360.f;  // degrees, the whole cone around its facing; 360 sees all round
  const engine::AudioClip* fireSound = nullptr;

  // Frames between two looks for the player (about 0.1 s at 60 frames a second): quick enough
  // that a player cannot tell, and it spreads the sight rays of many enemies over the frames.
  static constexpr uint64_t kSightEveryFrames = 6;

  // Both a head shot's distance limit and its once-per-part rule are about the hit part.
  static constexpr float kHeadShotRange = 15.f;  // units from the attacker, exclusive

  void Awake() override;
  void Start() override;
  void Update() override;

  // The enemy's damage path. Lowers hitPoints by `amount`; at 0 or below raises the death event
  // (making the ragdoll or falling over the first time). Then, when the hit is a killing head
  // shot, raises killingHeadShot: from the player, no explosion, on a part with a head-shot
  // sound, hitPoints <= 0, the part less than kHeadShotRange from hit.attackerPosition, and the
  // first such shot on that part. A negative or non-finite amount is refused (logged).
  void applyDamage(float amount, const HitInfo& hit, BodyPart* part = nullptr);

  bool isDead() const { return rt_.dead; }
  bool ragdollActive() const { return rt_.ragdollActive; }
  EnemyState state() const { return rt_.state; }
  // Body parts of this enemy carrying a RigidBody.
  std::vector<engine::RigidBody*> ragdollBodies() const;
  std::vector<BodyPart*> bodyParts() const;
  size_t routePointIndex() const { return rt_.point; }
  glm::vec3 eyePosition() const;
  // Whether the player is within sight range and angle with nothing in between (looked at now).
  bool canSee(const PlayerController& player) const;

  // The one body that stands for a living ragdoll enemy in the physics world, or nullptr (a
  // plain enemy's only part is its body; a dead one's parts are theirs).
  engine::Collider* livingBody() const { return rt_.ragdollActive ? nullptr : rt_.livingBody; }
  // The body part a ray (unit direction) crosses first: fills `hit` with the part's collider,
  // object, point, normal and distance from `origin`; false when it passes between the parts.
  bool locateHit(const glm::vec3& origin, const glm::vec3& direction,
                 engine::RaycastHit& hit) const;

 private:
  void patrol(double dt);
  void attack(PlayerController& player, double dt);
  void fireAt(PlayerController& player);
  bool turnTowards(const glm::vec3& direction, double dt);  // true when facing it
  void die();
  void activateRagdoll();
  // Makes a ragdoll enemy one living body (again when its parts changed); idempotent.
  void prepareLivingBody();
  engine::FrameRoutine FallOver();

  // A part's shape in world space as locateHit last built it, and what it was built from: the
  // part's collider (the first; components are only ever added, so a new count is the one
  // thing that can change it), its transform's versions and the collider's fields, compared
  // bit for bit. Rebuilt when any of them changed, so a moved part is hit where it now is.
  struct PartShape {
    engine::Collider* collider = nullptr;
    size_t components = SIZE_MAX;  // never built
    uint64_t pose = 0, scale = 0;
    std::array<uint32_t, 9> fields{};
    WorldShape world;
  };

  struct Runtime {
    EnemyState state = EnemyState::Patrol;
    bool dead = false;
    bool ragdollActive = false;
    size_t point = 0;
    double lastSeen = 0;
    double nextShotTime = 0;
    engine::Collider* livingBody = nullptr;
    std::vector<BodyPart*> parts;           // as found by prepareLivingBody
    mutable std::vector<PartShape> shapes;  // one for each of parts
    bool seen = false;                      // the last look's answer
    bool looked = false;
    const PlayerController* lookedAt = nullptr;
    uint64_t sightPhase = 0;  // staggers the looks of the enemies of a scene
  };
  FreshOnCopy<Runtime> rt_;
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<EnemyAgent>& c);

}  // namespace fps
