// The player: a capsule that walks, turns, looks, jumps and falls through the character
// controller; a camera child for the view, from which shots and the use action aim; hit points
// with a heal and a damage path that raise the package's events.
//
// The player is dead when hitPoints < 1: heals and damage do nothing from then on, so a player
// left with a fraction of a point can never be stuck half alive.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/physics.h"
#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"
#include "fps/events.h"
#include "fps/fresh_on_copy.h"

namespace engine {
class Camera;
}

namespace fps {

class WeaponSet;
class Weapon;
class EnemyAgent;

class PlayerController : public engine::SceneScript {
 public:
  // The player of the current scene, registered at creation; the last one created wins.
  static PlayerController* instance;

  float hitPoints = 100.f;
  float maxHitPoints = 100.f;
  float walkSpeed = 4.f;                   // metres per second
  float runSpeed = 6.5f;                   // metres per second, stick pushed past its ring
  float jumpSpeed = 5.f;                   // metres per second upwards at take-off
  float gravity = 15.f;                    // metres per second², the character's own
  float lookSensitivity = 1.f;             // scales the look input (degrees)
  float useRange = 3.f;                    // metres from the camera
  engine::SceneObject* reticle = nullptr;  // the aiming mark; an Image on it is coloured

  static constexpr float kMaxPitch = 85.f;  // degrees up or down
  // The player's own look settings in the store, read at the start: the sensitivity in percent
  // (unset reads 0 and means 100) and inverted look (1).
  static constexpr const char* kSensitivityKey = "LookSensitivity";
  static constexpr const char* kInvertKey = "InvertLook";
  // 1: the view holds still (no camera shake, no kick of the weapon in view); read every frame.
  static constexpr const char* kReduceMotionKey = "ReduceMotion";
  static constexpr int32_t kMinSensitivity = 10, kMaxSensitivity = 1000;
  // The gyroscope, read at the start: "Gyro" 0 off, 1 on, 2 only down the sights; its own
  // sensitivity per axis in percent (unset means 100); 1 in "GyroInvert" turns its up and down
  // round.
  static constexpr const char* kGyroKey = "Gyro";
  static constexpr const char* kGyroSensitivityXKey = "GyroSensitivityX";
  static constexpr const char* kGyroSensitivityYKey = "GyroSensitivityY";
  static constexpr const char* kGyroInvertKey = "GyroInvert";
  static constexpr int32_t kMinGyroSensitivity = 10, kMaxGyroSensitivity = 400;
  // Aim assist for thumbs and sticks (never the mouse): strength in percent, unset means
  // kDefaultAimAssist, -1 none. "SimpleFire" 1: the held weapon fires by itself while the aim rests
  // on a living enemy in its range.
  static constexpr const char* kAimAssistKey = "AimAssist";
  static constexpr const char* kSimpleFireKey = "SimpleFire";
  static constexpr int32_t kDefaultAimAssist = 50;
  // The assist works on an enemy within this angle of the aim: the look slows by up to
  // kAssistSlow × strength, and follows up to kAssistFollow × strength of the enemy's own drift
  // across the view.
  static constexpr float kAssistConeDegrees = 6.f;
  static constexpr float kAssistSlow = 0.6f;
  static constexpr float kAssistFollow = 0.5f;
  static constexpr double kUseTapSeconds = 0.4;  // a use is a tap shorter than this

  PlayerController() = default;
  PlayerController(const PlayerController&) = default;
  ~PlayerController() override;

  void Awake() override;
  void Start() override;
  void Update() override;

  // Heals a living player: adds the whole amount when it fits under maxHitPoints, else fills up
  // to it; then raises playerHealed (with whether the whole amount was added).
  // A negative or non-finite amount is refused (logged).
  void heal(float amount);
  // Damages a living player and raises playerDamaged; when the hit kills, runs the death handling
  // and raises playerDied, both inside this call. A negative or non-finite amount is refused.
  void damage(float amount, const HitInfo& hit);
  bool isDead() const { return rt_.dead; }

  // The use action: a press remembers the time and the object under the aim; the release takes
  // the use when less than kUseTapSeconds of real time passed and the aim still rests on that
  // object, raising `used`. Either way the press is forgotten. Returns whether the use was taken.
  void pressUse();
  bool releaseUse();
  bool usePressed() const { return rt_.usePressed; }

  // Aim: from the camera (the body when there is none) along its forward.
  glm::vec3 aimOrigin() const;
  glm::vec3 aimDirection() const;
  // Nearest non-trigger hit along the aim within `range`, the player's own subtree ignored.
  bool aimRaycast(float range, engine::RaycastHit& hit) const;
  // Turns the body and pitches the camera so that the aim passes through `worldPoint`
  // (as far as the pitch limit allows).
  void aimAt(const glm::vec3& worldPoint);
  float pitch() const { return rt_.pitch; }
  // Heading in degrees, 0 along +Z, 90 along +X.
  float yaw() const;
  // Turns by exactly these degrees (right, up), sensitivity aside; pitch within its limit.
  void turn(float yawDegrees, float pitchDegrees) { look({yawDegrees, pitchDegrees}); }
  // The weapon is raised to the eye: the aim key held by a living player with a weapon in hand.
  bool aiming() const { return rt_.aiming; }
  // The enemy the aim assist works on this frame, if any.
  EnemyAgent* assistTarget() const { return rt_.assistTarget; }
  // The look sensitivity and inversion as read from the store at the start.
  float storedSensitivity() const { return rt_.sensitivity; }
  bool invertedLook() const { return rt_.invertLook; }
  // Where enemies aim: the centre of the player's collider.
  glm::vec3 centre() const;
  engine::SceneObject* cameraObject() const;
  WeaponSet* weaponSet() const { return rt_.weaponSet; }

  // "Tutorial" as read once at Start; while it is 0 the reticle is not updated.
  int32_t tutorialValue() const { return rt_.tutorial; }
  bool inputEnabled() const { return !rt_.dead; }

  // The reticle as last updated: the object under the aim, whether it is a living enemy, and how
  // many updates ran.
  engine::SceneObject* reticleTarget() const { return rt_.reticleTarget; }
  bool reticleOnEnemy() const { return rt_.reticleOnEnemy; }

  // Hits taken since the scene began, and where the last one came from (world position).
  uint64_t hitsTaken() const { return rt_.hitsTaken; }
  glm::vec3 lastAttackerPosition() const { return rt_.lastAttacker; }
  float lastDamage() const { return rt_.lastDamage; }  // hit points the last hit took
  uint64_t reticleUpdates() const { return rt_.reticleUpdates; }

 private:
  void look(const glm::vec2& degrees);
  void updateAiming();
  glm::vec2 gyroLook(double dt) const;
  glm::vec2 assisted(glm::vec2 degrees, bool thumbs);
  EnemyAgent* enemyNearAim(float range, float& angle) const;
  void autoFire();
  void applyPitch();
  void move(double dt);
  void updateReticle();
  void onDeath();
  engine::FrameRoutine FallCamera();
  engine::SceneObject* objectUnderAim(float range) const;

  struct Runtime {
    engine::Camera* camera = nullptr;
    engine::CharacterController* character = nullptr;
    engine::Collider* collider = nullptr;
    WeaponSet* weaponSet = nullptr;
    bool dead = false;
    int32_t tutorial = 0;
    float pitch = 0.f;
    float verticalSpeed = 0.f;
    bool useKeyWasDown = false;
    bool reloadKeyWasDown = false;
    bool switchKeyWasDown = false;
    float sensitivity = 1.f;
    bool invertLook = false;
    uint64_t hitsTaken = 0;
    glm::vec3 lastAttacker{0.f};
    float lastDamage = 0.f;
    bool usePressed = false;
    double usePressTime = 0;
    engine::SceneObject* useTarget = nullptr;
    engine::SceneObject* reticleTarget = nullptr;
    bool reticleOnEnemy = false;
    uint64_t reticleUpdates = 0;
    bool loggedNoCharacter = false;
    bool aiming = false;
    float hipFov = 0.f;        // the camera's own field of view, 0 until read
    Weapon* raised = nullptr;  // the weapon moved to the eye, and where it was
    glm::vec3 raisedFrom{0.f};
    int32_t gyroMode = 0;
    glm::vec2 gyroSensitivity{1.f};
    bool gyroInvert = false;
    float assist = 0.f;  // 0..1
    bool simpleFire = false;
    EnemyAgent* assistTarget = nullptr;
    glm::vec2 assistLast{0.f};  // the target's heading and pitch last frame, degrees
    uint64_t enemiesVersion = ~uint64_t{0};
    std::vector<EnemyAgent*> enemies;
  };
  FreshOnCopy<Runtime> rt_;
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<PlayerController>& c);

}  // namespace fps
