// The player's weapons in weapon order: position 0 is the fallback, positions 1 to 6 hold the
// armoury's weapons 0 to 5. At its start the set gives the player every weapon (owned, full
// ammunition) and then holds the position the game asks for (events().weaponStartPosition, 1 by
// default); a position outside the set or without a weapon holds the fallback.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"
#include "fps/fresh_on_copy.h"
#include "fps/weapon_effects.h"

namespace fps {

class Weapon;

class WeaponSet : public engine::SceneScript {
 public:
  std::vector<Weapon*> weapons;

  void Start() override;
  void Update() override;

  // The position asked for at the start: the game's hook, else 1.
  static int32_t startPosition();
  // Holds the weapon at `position` and shows only its object. False (nothing changes) for a
  // position outside the list or without a weapon.
  bool select(int32_t position);
  int32_t heldPosition() const { return rt_.held; }  // -1 before the start or without weapons
  Weapon* held() const;
  // Holds the next weapon after the held one that is owned (the fallback counts as owned) and
  // that the game offers (events().weaponOffered); false, counted, when there is none other.
  bool selectNextOwned();
  // Hides the weapon in view (the view model) or shows it again, whichever weapon is held; the
  // weapons themselves stay as they are.
  void hideViewModels(bool hidden);
  bool viewModelsHidden() const { return rt_.viewHidden; }
  // How many switches found no other weapon to hold (the HUD says so).
  uint64_t switchesRefused() const { return rt_.refused; }
  WeaponEffects& effects() { return rt_.effects; }

 private:
  struct Runtime {
    int32_t held = -1;
    uint64_t refused = 0;
    bool viewHidden = false;
    WeaponEffects effects;
  };
  FreshOnCopy<Runtime> rt_;
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<WeaponSet>& c);

}  // namespace fps
