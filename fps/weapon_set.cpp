/*
 * Equips the player and keeps track of the weapon in hand. Start fills and builds each weapon,
 * then settles on a position through select, which selectNextOwned also ends in; the held position
 * is written nowhere else. Update finishes due reloads and advances the effects. Null entries in
 * the list are skipped but keep their number, since the index is the weapon's position.
 */
#include "fps/weapon_set.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/reflection.h"
#include "fps/events.h"
#include "fps/player_controller.h"
#include "fps/weapon.h"

namespace fps {

namespace {
// Used by select: switching off the set's own object, or one above it, would take the set down
// with the weapon.
bool isAncestorOrSelf(const engine::SceneObject& a, const engine::SceneObject& of) {
  for (const engine::SceneObject* o = &of; o; o = o->parent())
    if (o == &a) return true;
  return false;
}
}  // namespace

int32_t WeaponSet::startPosition() {
  return events().weaponStartPosition ? events().weaponStartPosition() : 1;
}

void WeaponSet::Start() {
  // The player is given the whole set first, so the position asked for is always one it owns.
  for (size_t i = 0; i < weapons.size(); ++i) {
    if (!weapons[i]) continue;
    weapons[i]->owned = true;
    weapons[i]->fillAmmo();
    WeaponEffects::buildViewModel(*weapons[i], static_cast<int32_t>(i));
  }
  if (weapons.empty()) {
    engine().log().write("WeaponSet on " + object().path() + " has no weapons");
    return;
  }
  int32_t p = startPosition();
  if (p < 0 || static_cast<size_t>(p) >= weapons.size()) {
    engine().log().write("WeaponSet on " + object().path() + ": start position " +
                         std::to_string(p) + " is outside its " + std::to_string(weapons.size()) +
                         " weapons; holding position 0");
    p = 0;
  }
  // An empty entry falls back to 0 without a message; the log line below comes only if 0 is empty
  // as well.
  if (!weapons[static_cast<size_t>(p)]) p = 0;
  if (!select(p)) engine().log().write("WeaponSet on " + object().path() + " has no weapon at 0");
}

bool WeaponSet::select(int32_t position) {
  if (position < 0 || static_cast<size_t>(position) >= weapons.size()) return false;
  Weapon* chosen = weapons[static_cast<size_t>(position)];
  if (!chosen) return false;
  // Written after both checks, so a refused position leaves the held weapon and what is shown
  // untouched.
  rt_.held = position;
  // Only the held weapon shows; a weapon sitting on the set's own object (or above it) stays.
  for (Weapon* w : weapons)
    if (w && w != chosen && !isAncestorOrSelf(w->object(), object())) w->object().setActive(false);
  if (!isAncestorOrSelf(chosen->object(), object())) chosen->object().setActive(true);
  WeaponEffects::showViewModel(*chosen, !rt_.viewHidden);
  return true;
}

void WeaponSet::hideViewModels(bool hidden) {
  rt_.viewHidden = hidden;
  for (Weapon* w : weapons)
    if (w) WeaponEffects::showViewModel(*w, !hidden);
}

Weapon* WeaponSet::held() const {
  if (rt_.held < 0 || static_cast<size_t>(rt_.held) >= weapons.size()) return nullptr;
  return weapons[static_cast<size_t>(rt_.held)];
}

bool WeaponSet::selectNextOwned() {
  int32_t n = static_cast<int32_t>(weapons.size());
  const auto& offered = events().weaponOffered;
  for (int32_t step = 1; step < n; ++step) {
    // Goes once round the list without coming back to the held weapon: holding 5 of 7, it tries 6,
    // 0, 1, 2, 3, 4. With nothing held (-1) it counts from 0. With one weapon or none the loop
    // does not run and the switch counts as refused.
    int32_t p = (std::max(rt_.held, 0) + step) % n;
    Weapon* w = weapons[static_cast<size_t>(p)];
    if (w && (w->owned || p == 0) && (!offered || offered(p))) return select(p);
  }
  ++rt_.refused;
  return false;
}

void WeaponSet::Update() {
  for (Weapon* w : weapons)
    if (w) w->finishReloadIfDue();
  rt_.effects.reduceMotion = engine().store().getInt(PlayerController::kReduceMotionKey) == 1;
  rt_.effects.update(engine().time().time, engine().time().deltaTime);
}

void reflect(engine::ClassBuilder<WeaponSet>& c) {
  c.field("weapons", &WeaponSet::weapons);
}

}  // namespace fps
