/*
 * Builds the weapon seen in the player's hand from plain shapes and plays the visible side of each
 * shot. buildViewModel hangs the model and a switched-off flash under the weapon's object once;
 * shotFired later finds both by name, switches the flash on, adds recoil and places a mark. update
 * then ends whatever has run its time, so it must get `now` from the same clock as shotFired. One
 * flash and one recoiling weapon are tracked at a time, while the marks form a pool that grows to
 * kMarks and is then reused in turn.
 */
#include "fps/weapon_effects.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/engine.h"
#include "engine/mesh_shape.h"
#include "engine/physics.h"
#include "fps/weapon.h"
#include "maths/portable_rotation.h"

namespace fps {

namespace {

// These names are the only link between the built objects and the later calls: nothing stores the
// view model, each method looks it up again under the weapon.
const char* const kViewModel = "ViewModel";
const char* const kMuzzleFlash = "MuzzleFlash";
const glm::vec3 kHold(0.13f, -0.11f, 0.34f);  // from the camera: right, down, ahead
// The model is drawn at half size and half the distance: it looks the same, but stays inside the
// player's capsule, so a wall in front does not swallow the gun.
constexpr float kViewScale = 0.5f;

const glm::vec3 kGunMetal(0.16f, 0.17f, 0.19f);
const glm::vec3 kDarkMetal(0.08f, 0.08f, 0.09f);
const glm::vec3 kWood(0.42f, 0.25f, 0.12f);
const glm::vec3 kOlive(0.27f, 0.31f, 0.2f);

struct Part {
  glm::vec3 centre;  // metres, in the view model's space (+Z along the barrel)
  glm::vec3 size;
  glm::vec3 colour;
};

struct Model {
  std::vector<Part> parts;
  glm::vec3 muzzle;  // where the flash shows
};

// One model per weapon position: 0 the fallback sidearm, 1 pistol, 2 revolver, 3 SMG,
// 4 shotgun, 5 rifle, 6 sniper, 7 on: machine guns.
Model modelFor(int32_t position) {
  // Position 0 has its own case because the default takes every number not listed, so 7 and 12
  // alike give the machine gun.
  switch (position) {
    case 1:  // pistol
      // Each row is centre, size and colour; the last triple is the muzzle, set just past the
      // barrel's end. Here the barrel reaches 0.04 + 0.17 / 2 = 0.125 and the flash sits at 0.14.
      // Keep that gap when changing a length, or the flash sinks into the model.
      return {{{{0, 0, 0.04f}, {0.035f, 0.05f, 0.17f}, kGunMetal},
               {{0, -0.06f, -0.02f}, {0.03f, 0.09f, 0.045f}, kDarkMetal}},
              {0, 0.005f, 0.14f}};
    case 2:  // revolver
      return {{{{0, 0.01f, 0.1f}, {0.025f, 0.025f, 0.2f}, kGunMetal},
               {{0, 0, 0}, {0.05f, 0.05f, 0.06f}, kGunMetal},
               {{0, -0.06f, -0.04f}, {0.032f, 0.09f, 0.045f}, kWood}},
              {0, 0.01f, 0.21f}};
    case 3:  // SMG
      return {{{{0, 0, 0.05f}, {0.05f, 0.07f, 0.26f}, kGunMetal},
               {{0, 0.01f, 0.22f}, {0.022f, 0.022f, 0.1f}, kDarkMetal},
               {{0, -0.1f, 0.07f}, {0.03f, 0.13f, 0.04f}, kDarkMetal},
               {{0, -0.06f, -0.05f}, {0.035f, 0.08f, 0.045f}, kDarkMetal}},
              {0, 0.01f, 0.28f}};
    case 4:  // shotgun
      // The two barrels lie 0.028 apart and are 0.026 wide, which leaves a 2 mm gap between them;
      // the single muzzle point is centred on both.
      return {{{{-0.014f, 0.01f, 0.2f}, {0.026f, 0.026f, 0.5f}, kDarkMetal},
               {{0.014f, 0.01f, 0.2f}, {0.026f, 0.026f, 0.5f}, kDarkMetal},
               {{0, -0.02f, 0.12f}, {0.05f, 0.035f, 0.2f}, kWood},
               {{0, -0.04f, -0.12f}, {0.045f, 0.08f, 0.24f}, kWood}},
              {0, 0.01f, 0.46f}};
    case 5:  // rifle
      return {{{{0, 0, 0.12f}, {0.05f, 0.07f, 0.42f}, kOlive},
               {{0, 0.01f, 0.4f}, {0.022f, 0.022f, 0.18f}, kDarkMetal},
               {{0, -0.1f, 0.12f}, {0.035f, 0.14f, 0.06f}, kDarkMetal},
               {{0, -0.03f, -0.16f}, {0.045f, 0.09f, 0.18f}, kOlive}},
              {0, 0.01f, 0.5f}};
    case 6:  // sniper
      return {{{{0, 0, 0.14f}, {0.045f, 0.06f, 0.5f}, kWood},
               {{0, 0.01f, 0.48f}, {0.02f, 0.02f, 0.26f}, kDarkMetal},
               {{0, 0.065f, 0.1f}, {0.04f, 0.04f, 0.22f}, kDarkMetal},
               {{0, -0.03f, -0.2f}, {0.045f, 0.1f, 0.2f}, kWood}},
              {0, 0.01f, 0.62f}};
    case 0:  // the fallback: a plain sidearm
      return {{{{0, 0, 0.03f}, {0.03f, 0.045f, 0.14f}, kDarkMetal},
               {{0, -0.055f, -0.02f}, {0.028f, 0.08f, 0.04f}, kDarkMetal}},
              {0, 0.005f, 0.11f}};
    default:  // machine gun
      return {{{{0, 0, 0.12f}, {0.08f, 0.09f, 0.44f}, kDarkMetal},
               {{0, 0.01f, 0.42f}, {0.03f, 0.03f, 0.22f}, kGunMetal},
               {{0, -0.08f, 0.08f}, {0.09f, 0.07f, 0.1f}, kOlive},
               {{0, -0.02f, -0.16f}, {0.05f, 0.09f, 0.16f}, kDarkMetal}},
              {0, 0.01f, 0.55f}};
  }
}

engine::MeshShape& box(engine::SceneObject& o, glm::vec3 centre, glm::vec3 size, glm::vec3 c) {
  auto& m = o.addComponent<engine::MeshShape>();
  m.shape = static_cast<int32_t>(engine::ShapeKind::Box);
  m.center = centre;
  m.size = size;
  m.color = c;
  return m;
}

}  // namespace

void WeaponEffects::buildViewModel(Weapon& weapon, int32_t position) {
  engine::SceneObject& w = weapon.object();
  // An existing view model ends the call, whatever position it was built for; a second call with
  // another position does not swap the model.
  if (w.findChild(kViewModel)) return;
  engine::SceneObject& view = w.scene().createObject(kViewModel, &w);
  // The offset takes the same factor as the size, so (0.13, -0.11, 0.34) becomes (0.065, -0.055,
  // 0.17). update has to apply the factor too when it moves the model.
  view.transform.setLocalPosition(kHold * kViewScale);
  view.transform.setLocalScale(glm::vec3(kViewScale));
  Model model = modelFor(position);
  for (const Part& p : model.parts) box(view, p.centre, p.size, p.colour);
  // As a child of the view model, the flash moves with the recoil and is hidden together with the
  // weapon.
  engine::SceneObject& flash = w.scene().createObject(kMuzzleFlash, &view);
  flash.transform.setLocalPosition(model.muzzle);
  auto& f = flash.addComponent<engine::MeshShape>();
  f.shape = static_cast<int32_t>(engine::ShapeKind::Sphere);
  f.radius = 0.045f;
  f.color = glm::vec3(1.f, 0.85f, 0.35f);
  f.enabled = false;
  // The flash lights what is near for as long as it shows: at night, the walls around a shot.
  auto& light = flash.addComponent<engine::PointLight>();
  light.color = glm::vec3(1.f, 0.75f, 0.4f);
  light.intensity = 1.6f;
  light.range = 7.f;
  light.enabled = false;
}

void WeaponEffects::showViewModel(Weapon& weapon, bool shown) {
  if (engine::SceneObject* view = weapon.object().findChild(kViewModel)) view->setActive(shown);
}

// Gives the mark to use for the next hit. The reference points into marks_, and a later call may
// grow that vector and move its entries, so finish with it before asking for another.
WeaponEffects::Mark& WeaponEffects::nextMark(engine::SceneObject& anchor) {
  if (marks_.size() < kMarks) {
    engine::Scene& scene = anchor.scene();
    // The marks hang under a root of their own, not under the weapon, so they stay where they
    // landed when the weapon moves or is switched off.
    engine::SceneObject* root = scene.find("ImpactMarks");
    if (!root) root = &scene.createObject("ImpactMarks");
    Mark m;
    m.object = &scene.createObject("Mark", root);
    m.shape = &box(*m.object, glm::vec3(0.f), glm::vec3(0.08f), kDarkMetal);
    marks_.push_back(m);
    return marks_.back();
  }
  // next_ stays 0 while the pool fills, so the first mark reused is entry 0, the oldest; after
  // entry 23 it wraps back to 0.
  Mark& m = marks_[next_];
  next_ = (next_ + 1) % marks_.size();
  return m;
}

void WeaponEffects::shotFired(Weapon& weapon, const ShotResult& shot, double now) {
  engine::SceneObject* view = weapon.object().findChild(kViewModel);
  if (view) {
    if (!reduceMotion) {
      recoiling_ = &weapon;
      // Recoil adds up over quick shots but stops at 2.5 kicks: three shots with no update between
      // them give 0.05, 0.10 and then 0.125 instead of 0.15.
      recoil_ = std::min(recoil_ + kRecoilKick, kRecoilKick * 2.5f);
    }
    if (engine::SceneObject* f = view->findChild(kMuzzleFlash)) {
      flash_ = f->getComponent<engine::MeshShape>();
      if (flash_) flash_->enabled = true;
      if (auto* light = f->getComponent<engine::PointLight>()) light->enabled = true;
      // A further shot moves the end on. At 5 shots per second the shots are 0.2 s apart and each
      // flash is seen singly; above about 16 per second they run together.
      flashUntil_ = now + kFlashSeconds;
    }
  }
  // A miss has had its flash and kick by now; only the mark needs a hit.
  if (!shot.hit || !shot.object) return;
  Mark& m = nextMark(weapon.object());
  m.object->transform.setPosition(shot.point);
  m.object->setActive(true);
  // A reused mark may be an enemy flash that update has switched off, so it is switched on again,
  // and both branches below rewrite its shape kind and colour.
  m.shape->enabled = true;
  if (shot.enemy) {
    // A flash on the enemy hit: bright red, gone at once.
    m.shape->shape = static_cast<int32_t>(engine::ShapeKind::Sphere);
    m.shape->radius = 0.12f;
    m.shape->color = glm::vec3(1.f, 0.15f, 0.1f);
    m.until = now + kHitFlashSeconds;
  } else {
    m.shape->shape = static_cast<int32_t>(engine::ShapeKind::Box);
    m.shape->size = glm::vec3(0.07f);
    m.shape->color = kDarkMetal;
    // Clears an end time left by an earlier enemy flash in this entry; otherwise update would
    // remove the new mark.
    m.until = 0;
  }
}

void WeaponEffects::update(double now, double dt) {
  if (flash_ && now >= flashUntil_) {
    flash_->enabled = false;
    if (auto* light = flash_->object().getComponent<engine::PointLight>()) light->enabled = false;
    flash_ = nullptr;
  }
  for (Mark& m : marks_)
    if (m.until > 0 && now >= m.until) {
      // Only the shape goes off. The entry keeps its place in the pool, and the zero keeps it from
      // being handled again every frame.
      m.shape->enabled = false;
      m.until = 0;
    }
  if (recoiling_) {
    // Decay by exp(-14 dt) makes the return independent of the frame rate: a 1/60 s frame keeps
    // about 79 %, so 0.05 falls to about 0.04. A dt of 0 leaves the recoil as it is, and a
    // negative one is taken as 0 so that it cannot grow.
    recoil_ *= maths::exp(static_cast<float>(-kRecoilReturn * std::max(0.0, dt)));
    if (engine::SceneObject* view = recoiling_->object().findChild(kViewModel)) {
      // Worked out from the rest position each time rather than added to the current one, so no
      // error builds up. A recoil of 0.05 lifts the model by 0.015 and pulls it back by 0.05, both
      // before scaling.
      view->transform.setLocalPosition((kHold + glm::vec3(0.f, recoil_ * 0.3f, -recoil_)) *
                                       kViewScale);
      view->transform.setLocalRotation(maths::angleAxis(-recoil_ * 4.f, glm::vec3(1, 0, 0)));
    }
    // Stops after the pose is written, so what remains is below a tenth of a millimetre. A single
    // kick gets there in about 0.45 s.
    if (recoil_ < 1e-4f) recoiling_ = nullptr;
  }
}

}  // namespace fps
