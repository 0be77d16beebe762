// The weapon armoury: browse the six weapons, buy a locked one with the cash balance, and choose
// the one the missions hand to the player (Next writes "Weapon" and opens the mode selection).
#pragma once

#include <cstdint>

#include "engine/reflection_fwd.h"
#include "shop/showroom.h"

namespace shop {

class WeaponSelection : public Showroom {
 public:
  static constexpr ShowroomKind kKind{"Weapon", true};
  static constexpr double kLeaveSeconds = 0.5;  // scaled

  // The armoury script of the current menu scene, set at creation.
  static WeaponSelection* instance;
  // The armoury's weapon last shown in this run of the application (memory only, never saved);
  // the missions start on it.
  static int32_t activeObjectIdx;

  WeaponSelection() : Showroom(kKind) {}
  WeaponSelection(const WeaponSelection&) = default;
  ~WeaponSelection() override;

  void Awake() override;
  void Start() override;

  void NextBtnFun();
  void BackButtonFun();

  engine::FrameRoutine waitforNext();
  engine::FrameRoutine waitforback();

 protected:
  int32_t& index() override { return activeObjectIdx; }
  void playClick() override { clickSound(); }
  void playArrowClick() override { settingsClickSound(); }
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<WeaponSelection>& c);

}  // namespace shop
