#include "shop/weapon_selection.h"

#include "engine/engine.h"
#include "engine/scene_object.h"

namespace shop {

int32_t WeaponSelection::activeObjectIdx = 0;
WeaponSelection* WeaponSelection::instance = nullptr;

WeaponSelection::~WeaponSelection() {
  if (instance == this) instance = nullptr;
}

void WeaponSelection::Awake() {
  instance = this;
}

void WeaponSelection::Start() {
  activeObjectIdx = 0;
}

void WeaponSelection::NextBtnFun() {
  clickSound();
  engine().log().write("active index" + std::to_string(activeObjectIdx));
  if (isLocked) {
    showDialogs();
    return;
  }
  switchRef(loading, true, "loading");
  switchRef(ownPanel, false, "weaponSelectionPanel");
  StartRoutine(waitforNext());
}

engine::FrameRoutine WeaponSelection::waitforNext() {
  switchRef(itemCam, false, "wCam");
  co_await engine::WaitSeconds{kLeaveSeconds};
  switchRef(loading, false, "loading");
  // In 64 bits: the index + 1 must not overflow for any index.
  const int64_t chosen = int64_t{activeObjectIdx} + 1;
  store().setInt("Weapon", chosen > INT32_MAX ? INT32_MAX : static_cast<int32_t>(chosen));
  store().setInt("texture", activeObjectIdx);
  switchRef(mainMenuScript, false, "mainMenuScript");
  switchRef(ownScript, false, "WeaponSelectionScript");
  switchRef(nextPanel, true, "levelSelectionPanel");
  switchRef(nextScript, true, "levelSelectionScript");
}

void WeaponSelection::BackButtonFun() {
  clickSound();
  switchRef(ownPanel, false, "weaponSelectionPanel");
  switchRef(loading, true, "loading");
  StartRoutine(waitforback());
}

engine::FrameRoutine WeaponSelection::waitforback() {
  switchRef(itemCam, false, "wCam");
  co_await engine::WaitSeconds{kLeaveSeconds};
  switchRef(menuCam, true, "mCam");
  switchRef(itemCam, false, "wCam");
  switchRef(mainMenuScript, true, "mainMenuScript");
  switchRef(mainMenuPanel, true, "mainMenuPanel");
  switchRef(ownScript, false, "WeaponSelectionScript");
  switchRef(loading, false, "loading");
}

}  // namespace shop
