/*
 * Marks the armoury's current choice as owned when the stored "Weapon" agrees with it. Both
 * callbacks do the same work; a repeat just sets the flag again.
 */
#include "missions/set_player_weapon.h"

#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "engine/reflection.h"
#include "fps/weapon.h"
#include "shop/weapon_selection.h"

namespace missions {

void SetPlayerWeapon::OnEnable() {
  setWeapon();
}

void SetPlayerWeapon::Start() {
  setWeapon();
}

void SetPlayerWeapon::setWeapon() {
  // The store counts from 1 and the index from 0: index 2 goes with "Weapon" 3. A mismatch returns
  // without a log line.
  const int32_t idx = shop::WeaponSelection::activeObjectIdx;
  // In 64 bits: the index + 1 must not overflow for any index.
  if (static_cast<int64_t>(store().getInt("Weapon")) != static_cast<int64_t>(idx) + 1) return;
  const std::string where = "SetPlayerWeapon on " + object().path();
  // The negative test comes first, since the cast would turn -1 into a huge index.
  if (idx < 0 || static_cast<size_t>(idx) >= weapons.size()) {
    engine().log().write(where + ": no entry " + std::to_string(idx) + " in its " +
                         std::to_string(weapons.size()) + " weapons; nothing is marked owned");
    return;
  }
  engine::SceneObject* entry = weapons[static_cast<size_t>(idx)];
  fps::Weapon* weapon = entry ? entry->getComponent<fps::Weapon>() : nullptr;
  if (!weapon) {
    engine().log().write(where + ": entry " + std::to_string(idx) +
                         " carries no Weapon; nothing is marked owned");
    return;
  }
  weapon->owned = true;
}

void reflect(engine::ClassBuilder<SetPlayerWeapon>& c) {
  c.field("weapons", &SetPlayerWeapon::weapons);
}

}  // namespace missions
