/*
 * Turns each frame's input into the player's view, motion, shots and use action, and keeps the hit
 * points until death ends the control. Awake gathers the parts and publishes the instance; Start
 * looks again for parts still missing and reads the stored settings. Update depends on its order:
 * the sights are settled first because they scale the look, then come look and movement, and only
 * then use, fire and the reticle, so these aim along the view of this same frame. Aim queries
 * start from cameraObject(), which falls back to the body, and the working state lives in rt_.
 */
#include "fps/player_controller.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <utility>

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/save_store.h"
#include "engine/ui.h"
#include "fps/body_part.h"
#include "fps/enemy_agent.h"
#include "fps/haptic_feel.h"
#include "fps/hit_scan.h"
#include "fps/weapon.h"
#include "fps/weapon_set.h"
#include "maths/portable_rotation.h"

namespace fps {

PlayerController* PlayerController::instance = nullptr;

namespace {
constexpr float kFallSeconds = 0.6f;  // the camera's fall at death
constexpr float kFallDrop = 1.f;      // metres
constexpr float kFallRoll = 70.f;     // degrees
constexpr float kGroundStick = 1.f;   // m/s downwards while grounded, to stay on slopes
// Reach of the reticle's ray while no weapon is held; a held weapon's own range replaces it.
constexpr float kReticleRange = 200.f;

// Needed beside the range checks because NaN fails every ordered comparison: it passes a test such
// as amount < 0 and comes out of std::clamp unchanged.
bool finite(float v) {
  return std::isfinite(v);
}

const glm::vec3 kUp(0.f, 1.f, 0.f);
const glm::vec3 kRight(1.f, 0.f, 0.f);
}  // namespace

PlayerController::~PlayerController() {
  // A newer player may have taken over the pointer already, so an older one clears it only while
  // it still points to itself.
  if (instance == this) instance = nullptr;
}

void PlayerController::Awake() {
  instance = this;
  rt_.camera = object().getComponentInChildren<engine::Camera>();
  rt_.character = object().getComponent<engine::CharacterController>();
  rt_.collider = object().getComponent<engine::Collider>();
  rt_.weaponSet = object().getComponentInChildren<WeaponSet>();
  if (!rt_.camera)
    engine().log().write("PlayerController on " + object().path() +
                         " has no Camera below it; it aims from its body");
  // Raised after the lookups, so a handler can already ask for the camera object or the weapon
  // set; the stored settings are not read until Start.
  if (events().playerCreated) events().playerCreated(*this);
}

void PlayerController::Start() {
  // Parts added after this script's creation are found now.
  if (!rt_.camera) rt_.camera = object().getComponentInChildren<engine::Camera>();
  if (!rt_.character) rt_.character = object().getComponent<engine::CharacterController>();
  if (!rt_.collider) rt_.collider = object().getComponent<engine::Collider>();
  if (!rt_.weaponSet) rt_.weaponSet = object().getComponentInChildren<WeaponSet>();
  rt_.tutorial = engine().store().getInt("Tutorial");
  int32_t percent = engine().store().getInt(kSensitivityKey);
  // 0 means unset and skips the clamp, giving a factor of 1. Other values are limited first: 250
  // gives 2.5, while 5 is raised to 10 and gives 0.1.
  if (percent != 0) percent = std::clamp(percent, kMinSensitivity, kMaxSensitivity);
  rt_.sensitivity = percent == 0 ? 1.f : static_cast<float>(percent) / 100.f;
  rt_.invertLook = engine().store().getInt(kInvertKey) == 1;
  engine::SaveStore& store = engine().store();
  int32_t gyro = store.getInt(kGyroKey);
  // A stored value other than 1 or 2 counts as off.
  rt_.gyroMode = gyro == 1 || gyro == 2 ? gyro : 0;
  auto gyroPercent = [&](const char* key) {
    int32_t v = store.getInt(key);
    return v == 0 ? 1.f
                  : static_cast<float>(std::clamp(v, kMinGyroSensitivity, kMaxGyroSensitivity)) /
                        100.f;
  };
  rt_.gyroSensitivity = {gyroPercent(kGyroSensitivityXKey), gyroPercent(kGyroSensitivityYKey)};
  rt_.gyroInvert = store.getInt(kGyroInvertKey) == 1;
  int32_t assist = store.getInt(kAimAssistKey);
  // The store cannot tell 0 from unset, so 0 gives the default of 0.5 and a negative value is the
  // way to switch the assist off. Values above 100 are cut, so 250 gives 1.
  rt_.assist = assist < 0    ? 0.f
               : assist == 0 ? static_cast<float>(kDefaultAimAssist) / 100.f
                             : static_cast<float>(std::min(assist, 100)) / 100.f;
  rt_.simpleFire = store.getInt(kSimpleFireKey) == 1;
  // The unzoomed view, taken before updateAiming() first changes it. Each zoom divides this stored
  // value, so zooms never build on one another.
  if (rt_.camera) rt_.hipFov = rt_.camera->fieldOfView;
  if (events().playerStarted) events().playerStarted(*this);
}

void PlayerController::Update() {
  double dt = engine().time().deltaTime;
  // A frozen game (pause, results) takes no control input.
  if (rt_.dead || dt <= 0) return;
  engine::Input& in = engine().input();

  // Must come first: the zoom division below and gyroLook() read rt_.aiming. It is true only with
  // a weapon in hand, which is why the weapon set is used below without a null check.
  updateAiming();
  glm::vec2 turnBy = in.look * lookSensitivity * rt_.sensitivity;
  if (rt_.invertLook) turnBy.y = -turnBy.y;
  // Down the sights the swipe and the stick turn the narrower view as much less as it is zoomed.
  if (rt_.aiming)
    if (Weapon* w = rt_.weaponSet->held(); w && w->aimZoom > 1.f && finite(w->aimZoom))
      turnBy /= w->aimZoom;
  // Moving alone counts too, so the assist can follow an enemy while the player only strafes.
  bool thumbs = !in.mouseLook && (in.look != glm::vec2(0.f) || in.move != glm::vec2(0.f));
  turnBy = assisted(turnBy, thumbs);
  // The gyro's share is added after the assist, so the stored look sensitivity, the zoom and the
  // assist's slowing leave it alone.
  look(turnBy + gyroLook(dt));
  move(dt);

  bool useDown = in.getKey(engine::Key::Use);
  // Acts on the change of the key, not on its state. The remembered state stands still while the
  // game is frozen, so a key let go during a pause is released on the next running frame.
  if (useDown && !rt_.useKeyWasDown) pressUse();
  if (!useDown && rt_.useKeyWasDown) releaseUse();
  rt_.useKeyWasDown = useDown;

  bool reloadDown = in.getKey(engine::Key::Reload);
  if (reloadDown && !rt_.reloadKeyWasDown && rt_.weaponSet)
    if (Weapon* w = rt_.weaponSet->held()) w->startReload();
  rt_.reloadKeyWasDown = reloadDown;

  bool switchDown = in.getKey(engine::Key::Switch);
  if (switchDown && !rt_.switchKeyWasDown && rt_.weaponSet) rt_.weaponSet->selectNextOwned();
  rt_.switchKeyWasDown = switchDown;

  // Unlike the keys above, fire counts as long as it is held; the weapon's own interval in
  // tryFire() spaces the shots.
  if (in.getKey(engine::Key::Fire) && rt_.weaponSet)
    if (Weapon* w = rt_.weaponSet->held()) w->tryFire(*this);
  if (rt_.simpleFire) autoFire();

  // The game keeps the reticle still until the tutorial has been finished.
  if (rt_.tutorial != 0) updateReticle();
}

// --- aiming ------------------------------------------------------------------------------

void PlayerController::updateAiming() {
  Weapon* w = rt_.weaponSet ? rt_.weaponSet->held() : nullptr;
  rt_.aiming = w && engine().input().getKey(engine::Key::Aim);
  // Raised to the eye, the weapon sits on the line of sight; lowered (or swapped), back at the hip.
  Weapon* raise = rt_.aiming ? w : nullptr;
  // The old weapon goes back before another is raised, because raisedFrom has room for one
  // position only.
  if (rt_.raised && rt_.raised != raise) {
    rt_.raised->transform().setLocalPosition(rt_.raisedFrom);
    rt_.raised = nullptr;
  }
  // Runs only at the moment of raising. Repeated each frame, it would store the raised position as
  // the hip position and sink the weapon further every time.
  if (raise && rt_.raised != raise) {
    rt_.raised = raise;
    rt_.raisedFrom = raise->transform().localPosition();
    // Centred sideways and brought to 60% of its height offset: (0.2, -0.25, 0.5) becomes (0,
    // -0.15, 0.5).
    raise->transform().setLocalPosition({0.f, rt_.raisedFrom.y * 0.6f, rt_.raisedFrom.z});
  }
  if (!rt_.camera || rt_.hipFov <= 0.f) return;
  // Held between 1 and 10, so the division below can neither widen the view nor meet a zero. A hip
  // view of 60 degrees with a zoom of 2 becomes 30.
  float zoom = rt_.aiming && finite(w->aimZoom) ? std::clamp(w->aimZoom, 1.f, 10.f) : 1.f;
  rt_.camera->fieldOfView = rt_.hipFov / zoom;
}

glm::vec2 PlayerController::gyroLook(double dt) const {
  bool on = rt_.gyroMode == 1 || (rt_.gyroMode == 2 && rt_.aiming);
  glm::vec2 rate = engine().input().gyro;
  // A bad reading drops only the gyro's share; added to the sum, it would make look() discard that
  // axis altogether.
  if (!on || !finite(rate.x) || !finite(rate.y)) return glm::vec2(0.f);
  // Radians per second become degrees for this frame: 0.5 rad/s over 0.02 s is about 0.57 degrees
  // at a sensitivity of 1.
  glm::vec2 degrees = glm::degrees(rate) * static_cast<float>(dt) * rt_.gyroSensitivity;
  if (rt_.gyroInvert) degrees.y = -degrees.y;
  return degrees;
}

// Picks the visible living enemy with the smallest angle to the aim. bestAngle starts at the
// cone's edge and shrinks with each enemy accepted, so one value serves as both limit and record.
// Without a match, `angle` comes back as the full cone.
EnemyAgent* PlayerController::enemyNearAim(float range, float& angle) const {
  glm::vec3 origin = aimOrigin(), aim = aimDirection();
  auto& world = scene().extension<engine::PhysicsWorld>();
  EnemyAgent* best = nullptr;
  float bestAngle = kAssistConeDegrees;
  for (EnemyAgent* e : rt_.enemies) {
    if (e->isDead() || !e->object().activeInHierarchy()) continue;
    // The middle of the body, between the feet and the eyes.
    glm::vec3 to = (e->transform().position() + e->eyePosition()) * 0.5f - origin;
    float distance = glm::length(to);
    // Written as a negation so that NaN is rejected as well; it also keeps the divisions by
    // distance away from zero.
    if (!(distance > 1e-3f) || distance > range) continue;
    // Rounding can push the dot product slightly past 1, where acos has no result, hence the
    // clamp.
    float a = glm::degrees(maths::acos(std::clamp(glm::dot(to / distance, aim), -1.f, 1.f)));
    // Tested before the ray is cast, so enemies that cannot win cost no physics query.
    if (a >= bestAngle) continue;
    // Only an enemy in sight: the first thing on the way must be part of it.
    engine::RaycastHit hit;
    if (!hitScan(world, origin, to / distance, range, hit, &object()) || !hit.object) continue;
    // A body part may name its agent without lying below it in the tree, so the part's own link is
    // tried when the parent search fails.
    if (hit.object->getComponentInParent<EnemyAgent>() != e) {
      auto* part = hit.object->getComponent<BodyPart>();
      if (!part || part->agent() != e) continue;
    }
    best = e;
    bestAngle = a;
  }
  angle = bestAngle;
  return best;
}

glm::vec2 PlayerController::assisted(glm::vec2 degrees, bool thumbs) {
  // Cleared up front so that each early return leaves no target. A frame without thumb input
  // therefore also breaks the following, and it starts afresh afterwards.
  EnemyAgent* previous = std::exchange(rt_.assistTarget, nullptr);
  Weapon* w = rt_.weaponSet ? rt_.weaponSet->held() : nullptr;
  if (!thumbs || rt_.assist <= 0.f || !w) return degrees;
  // The list holds plain pointers, so it is gathered again whenever the scene's structure version
  // has moved on.
  if (rt_.enemiesVersion != scene().structureVersion()) {
    rt_.enemies = scene().findAll<EnemyAgent>();
    rt_.enemiesVersion = scene().structureVersion();
  }
  float angle = 0.f;
  EnemyAgent* target = enemyNearAim(w->range, angle);
  if (!target) return degrees;
  rt_.assistTarget = target;
  glm::vec3 to = (target->transform().position() + target->eyePosition()) * 0.5f - aimOrigin();
  float flat = std::sqrt(to.x * to.x + to.z * to.z);
  glm::vec2 heading(glm::degrees(maths::atan2(to.x, to.z)), glm::degrees(maths::atan2(to.y, flat)));
  glm::vec2 last = std::exchange(rt_.assistLast, heading);
  // Slower the nearer the aim is to the enemy; never a pull toward it.
  float closeness = 1.f - angle / kAssistConeDegrees;
  // With strength 0.5 and an enemy 3 degrees off, closeness is 0.5 and the look keeps 1 - 0.6 *
  // 0.5 * 0.5 = 0.85 of its speed. At the cone's edge the factor is 1, so the slowing sets in
  // without a jump.
  degrees *= 1.f - kAssistSlow * rt_.assist * closeness;
  // After a change of target, the stored heading belongs to another enemy or an older moment, and
  // the difference would jerk the view.
  if (target == previous) {
    // Follows part of the enemy's own drift across the view (its walk, the player's strafe).
    glm::vec2 drift = heading - last;
    // Takes the short way round: from 179 to -179 degrees the plain difference is -358, and this
    // makes it 2.
    drift.x = std::remainder(drift.x, 360.f);
    degrees += drift * (kAssistFollow * rt_.assist);
  }
  return degrees;
}

void PlayerController::autoFire() {
  Weapon* w = rt_.weaponSet ? rt_.weaponSet->held() : nullptr;
  // With the fire key down, Update() has already called tryFire() this frame.
  if (!w || engine().input().getKey(engine::Key::Fire)) return;
  engine::RaycastHit hit;
  if (!aimRaycast(w->range, hit) || !hit.object) return;
  auto* part = hit.object->getComponent<BodyPart>();
  EnemyAgent* enemy = part ? part->agent() : hit.object->getComponentInParent<EnemyAgent>();
  // Goes through tryFire(), so the interval and the reloads apply just as for the key. The test
  // ray runs straight along the aim, while the shot itself may still spread.
  if (enemy && !enemy->isDead()) w->tryFire(*this);
}

// --- hit points ----------------------------------------------------------------------------

void PlayerController::heal(float amount) {
  if (!finite(amount) || amount < 0) {
    engine().log().write("PlayerController.heal refused the amount " + std::to_string(amount));
    return;
  }
  if (hitPoints < 1) return;
  // With 95 of 100 points, a heal of 5 fits and reports true; a heal of 10 stops at 100 and
  // reports false.
  bool full = hitPoints + amount <= maxHitPoints;
  hitPoints = full ? hitPoints + amount : maxHitPoints;
  if (events().playerHealed) events().playerHealed(*this, full);
}

void PlayerController::damage(float amount, const HitInfo& hit) {
  if (!finite(amount) || amount < 0) {
    engine().log().write("PlayerController.damage refused the amount " + std::to_string(amount));
    return;
  }
  if (hitPoints < 1) return;
  // May go below zero; death is judged by hitPoints < 1, not by reaching zero exactly.
  hitPoints -= amount;
  // The record of the hit is complete before playerDamaged is raised, so its handlers can read
  // attacker and amount.
  ++rt_.hitsTaken;
  rt_.lastAttacker = hit.attackerPosition;
  rt_.lastDamage = amount;
  vibrate(engine(), Feel::Hit);
  if (events().playerDamaged) events().playerDamaged(*this);
  // A hook may have healed the player meanwhile; only a player still below 1 dies. The death
  // runs once: a hook that damages again finds the player dead already.
  if (hitPoints < 1 && !rt_.dead) {
    onDeath();
    if (events().playerDied) events().playerDied(*this);
  }
}

void PlayerController::onDeath() {
  rt_.dead = true;
  // Drops a press still held, so a later releaseUse() finds nothing to take.
  rt_.usePressed = false;
  rt_.useTarget = nullptr;
  if (object().activeInHierarchy()) StartRoutine(FallCamera());
}

// Lowers and rolls the camera over kFallSeconds. Every frame is worked out from the pose at death
// instead of the previous frame, so the end pose does not depend on the frame rate.
engine::FrameRoutine PlayerController::FallCamera() {
  engine::SceneObject* cam = cameraObject();
  // Without a camera object of its own, this would tip the whole body over.
  if (cam == &object()) co_return;
  glm::vec3 from = cam->transform.localPosition();
  glm::quat rot = cam->transform.localRotation();
  float t = 0;
  while (t < kFallSeconds) {
    co_await engine::NextFrame{};
    // Capped so the last step lands on k = 1 exactly, with the full drop and roll. While deltaTime
    // is 0 the fall waits.
    t = std::min(kFallSeconds, t + static_cast<float>(engine().time().deltaTime));
    float k = t / kFallSeconds;
    // The squared k makes the drop gather speed like a fall: halfway through the time it is 0.25
    // m, while the roll is already at 35 degrees.
    cam->transform.setLocalPosition(from - kUp * (kFallDrop * k * k));
    cam->transform.setLocalRotation(
        maths::angleAxis(glm::radians(kFallRoll * k), glm::vec3(0, 0, 1)) * rot);
  }
}

// --- movement ------------------------------------------------------------------------------

void PlayerController::look(const glm::vec2& degrees) {
  if (degrees.x != 0.f && finite(degrees.x)) {
    // Multiplied from the left, the turn goes about the world's up axis, so a tilted body does not
    // gain more tilt from turning.
    glm::quat turn = maths::angleAxis(glm::radians(degrees.x), kUp);
    transform().setRotation(turn * transform().rotation());
  }
  if (degrees.y != 0.f && finite(degrees.y)) {
    // The pitch is kept as a number and never read back from the camera, which makes the limit
    // exact.
    rt_.pitch = std::clamp(rt_.pitch + degrees.y, -kMaxPitch, kMaxPitch);
    applyPitch();
  }
}

float PlayerController::yaw() const {
  glm::vec3 f = transform().forward();
  float deg = glm::degrees(maths::atan2(f.x, f.z));
  if (deg < 0) deg += 360.f;
  // A tiny negative angle plus 360 rounds to 360 in float, so this keeps the result below 360.
  return deg >= 360.f ? 0.f : deg;
}

// Replaces the camera's whole local rotation, so other turns set there are lost. A camera sitting
// on the body itself is not pitched, since that would tilt the body.
void PlayerController::applyPitch() {
  // Positive pitch looks up; a rotation about +X turns forward (+Z) downwards.
  if (rt_.camera && cameraObject() != &object())
    cameraObject()->transform.setLocalRotation(maths::angleAxis(glm::radians(-rt_.pitch), kRight));
}

void PlayerController::move(double dt) {
  engine::Input& in = engine().input();
  glm::vec2 stick = in.move;
  if (!finite(stick.x) || !finite(stick.y)) stick = glm::vec2(0.f);
  if (in.getKey(engine::Key::Forward)) stick.y += 1.f;
  if (in.getKey(engine::Key::Backward)) stick.y -= 1.f;
  if (in.getKey(engine::Key::Right)) stick.x += 1.f;
  if (in.getKey(engine::Key::Left)) stick.x -= 1.f;
  // Stick and keys add up, so the sum is cut to length 1: forward plus right gives about (0.71,
  // 0.71), no faster than straight ahead. A half-pushed stick keeps its lower speed.
  if (glm::length(stick) > 1.f) stick = glm::normalize(stick);

  glm::vec3 forward = transform().forward();
  // Flattened so that a tilted body still walks level at full speed; a forward that is nearly
  // vertical falls back to +Z.
  forward.y = 0;
  forward = glm::length(forward) > 1e-4f ? glm::normalize(forward) : glm::vec3(0, 0, 1);
  glm::vec3 right = glm::cross(kUp, forward);  // +X when facing +Z
  bool running = in.run || in.getKey(engine::Key::Run);
  glm::vec3 horizontal = (forward * stick.y + right * stick.x) * (running ? runSpeed : walkSpeed);

  bool grounded = rt_.character && rt_.character->isGrounded();
  if (grounded) {
    // Set anew on each grounded frame; otherwise gravity would pile up speed while standing and
    // release it at the next ledge.
    rt_.verticalSpeed = -kGroundStick;
    // The key is read as held, so keeping it down jumps again on landing.
    if (in.getKey(engine::Key::Jump)) rt_.verticalSpeed = jumpSpeed;
  } else {
    rt_.verticalSpeed -= gravity * static_cast<float>(dt);
  }
  glm::vec3 step = (horizontal + kUp * rt_.verticalSpeed) * static_cast<float>(dt);
  if (rt_.character) {
    rt_.character->move(step);
    return;
  }
  if (!rt_.loggedNoCharacter) {
    rt_.loggedNoCharacter = true;
    engine().log().write("PlayerController on " + object().path() +
                         " has no CharacterController; it walks without collisions");
  }
  // Only the horizontal part is applied, because without collisions nothing would end a fall.
  transform().setPosition(transform().position() + horizontal * static_cast<float>(dt));
}

// --- aim and use ---------------------------------------------------------------------------

engine::SceneObject* PlayerController::cameraObject() const {
  return rt_.camera ? &rt_.camera->object() : &object();
}

glm::vec3 PlayerController::aimOrigin() const {
  return cameraObject()->transform.position();
}

glm::vec3 PlayerController::aimDirection() const {
  return glm::normalize(cameraObject()->transform.forward());
}

glm::vec3 PlayerController::centre() const {
  return rt_.collider ? transform().transformPoint(rt_.collider->center()) : transform().position();
}

bool PlayerController::aimRaycast(float range, engine::RaycastHit& hit) const {
  auto& world = scene().extension<engine::PhysicsWorld>();
  return hitScan(world, aimOrigin(), aimDirection(), range, hit, &object());
}

engine::SceneObject* PlayerController::objectUnderAim(float range) const {
  engine::RaycastHit hit;
  return aimRaycast(range, hit) ? hit.object : nullptr;
}

void PlayerController::aimAt(const glm::vec3& worldPoint) {
  // The camera may sit off the body's axis, so its origin moves with the turn: settle twice.
  for (int i = 0; i < 2; ++i) {
    glm::vec3 d = worldPoint - aimOrigin();
    float flat = std::sqrt(d.x * d.x + d.z * d.z);
    // For a point straight above or below there is no heading to compute, so the body keeps the
    // one it has.
    if (flat > 1e-4f) {
      float yaw = maths::atan2(d.x, d.z);
      transform().setRotation(maths::angleAxis(yaw, kUp));
    }
    if (flat > 1e-4f || std::abs(d.y) > 1e-4f)
      rt_.pitch = std::clamp(glm::degrees(maths::atan2(d.y, flat)), -kMaxPitch, kMaxPitch);
    // Applied inside the loop, so the second pass measures from where the camera has moved to.
    applyPitch();
  }
}

void PlayerController::pressUse() {
  if (rt_.dead) return;
  rt_.usePressed = true;
  rt_.usePressTime = engine().time().realTime;
  // May be null when nothing is in reach; releaseUse() then refuses the use.
  rt_.useTarget = objectUnderAim(useRange);
}

bool PlayerController::releaseUse() {
  if (!rt_.usePressed) return false;
  engine::SceneObject* pressedOn = rt_.useTarget;
  double held = engine().time().realTime - rt_.usePressTime;
  // The press is forgotten before any check or event, so every outcome leaves a clean state and a
  // `used` handler may start a new press.
  rt_.usePressed = false;
  rt_.useTarget = nullptr;
  if (rt_.dead || !pressedOn || held >= kUseTapSeconds) return false;
  // The remembered pointer is only compared here; it is used as an object only once the ray has
  // found that same object again.
  if (objectUnderAim(useRange) != pressedOn) return false;
  if (events().used) events().used(*this, *pressedOn);
  return true;
}

void PlayerController::updateReticle() {
  ++rt_.reticleUpdates;
  engine::RaycastHit hit;
  float range = kReticleRange;
  if (rt_.weaponSet)
    if (Weapon* w = rt_.weaponSet->held()) range = w->range;
  rt_.reticleTarget = aimRaycast(range, hit) ? hit.object : nullptr;
  rt_.reticleOnEnemy = false;
  if (rt_.reticleTarget) {
    EnemyAgent* enemy = rt_.reticleTarget->getComponentInParent<EnemyAgent>();
    rt_.reticleOnEnemy = enemy && !enemy->isDead();
  }
  // The mark is optional, as is an Image on it; the results above are kept either way for the
  // accessors.
  if (reticle) {
    if (auto* image = reticle->getComponent<engine::Image>())
      image->color = rt_.reticleOnEnemy ? glm::vec4(1.f, 0.2f, 0.2f, 1.f) : glm::vec4(1.f);
  }
}

// These strings are the names by which scene files reach the fields, so renaming one cuts off the
// values saved under it.
void reflect(engine::ClassBuilder<PlayerController>& c) {
  c.field("hitPoints", &PlayerController::hitPoints)
      .field("maxHitPoints", &PlayerController::maxHitPoints)
      .field("walkSpeed", &PlayerController::walkSpeed)
      .field("runSpeed", &PlayerController::runSpeed)
      .field("jumpSpeed", &PlayerController::jumpSpeed)
      .field("gravity", &PlayerController::gravity)
      .field("lookSensitivity", &PlayerController::lookSensitivity)
      .field("useRange", &PlayerController::useRange)
      .field("reticle", &PlayerController::reticle);
}

}  // namespace fps
