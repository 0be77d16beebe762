/*
 * Supplies the armoury's side of the showroom, with a static index and a fixed wait in place of a
 * loading bar. Next on a locked weapon opens the purchase dialogs. Otherwise Next and Back show
 * the overlay, hide the armoury's panel and start a routine that switches the camera off, waits
 * kLeaveSeconds and then swaps scripts and panels. Only Next's routine stores the choice.
 */
#include "shop/weapon_selection.h"

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/scene_object.h"

namespace shop {

// Shared by all armoury scripts and kept when one is destroyed, so it can be read without an
// instance.
int32_t WeaponSelection::activeObjectIdx = 0;
WeaponSelection* WeaponSelection::instance = nullptr;

WeaponSelection::~WeaponSelection() {
  // A newer armoury may have taken the pointer in its Awake() already; only the current holder
  // clears it.
  if (instance == this) instance = nullptr;
}

void WeaponSelection::Awake() {
  instance = this;
}

void WeaponSelection::Start() {
  // The static index would otherwise carry the last scene's weapon over to the new script.
  activeObjectIdx = 0;
}

void WeaponSelection::NextBtnFun() {
  clickSound();
  engine().log().write("active index" + std::to_string(activeObjectIdx));
  // This is the state setLocks() left at the last Update(), so a weapon just bought passes after
  // the next refresh.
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
  // The wait runs on scaled time: at half speed the 0.5 s takes a full real second.
  co_await engine::WaitSeconds{kLeaveSeconds};
  switchRef(loading, false, "loading");
  // In 64 bits: the index + 1 must not overflow for any index.
  const int64_t chosen = int64_t{activeObjectIdx} + 1;
  // Index 2 stores "Weapon" as 3 and "texture" as 2. An index of 2147483647 stores that same
  // number in both.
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

// Nothing is stored on the way back, so "Weapon" keeps its last value.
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

void reflect(engine::ClassBuilder<WeaponSelection>& c) {
  using W = WeaponSelection;
  // activeObjectIdx is not listed because it is static, and a pointer to member cannot name a
  // static. The strings must match the names used in the scene data.
  c.field("WeaponList", showroomMember<W>(&Showroom::itemList))
      .field("Weapons", showroomMember<W>(&Showroom::items))
      .field("Weapon_Specs", showroomMember<W>(&Showroom::specs))
      .field("Weaponprice", showroomMember<W>(&Showroom::shownPrice))
      .field("Weapon2Price", showroomMember<W>(&Showroom::price2))
      .field("Weapon3Price", showroomMember<W>(&Showroom::price3))
      .field("Weapon4Price", showroomMember<W>(&Showroom::price4))
      .field("Weapon5Price", showroomMember<W>(&Showroom::price5))
      .field("Weapon6Price", showroomMember<W>(&Showroom::price6))
      .field("totalEarningTxt", showroomMember<W>(&Showroom::totalEarningTxt))
      .field("Weaponpricetxt", showroomMember<W>(&Showroom::pricetxt))
      .field("lockedImage", showroomMember<W>(&Showroom::lockedImage))
      .field("buyBtn", showroomMember<W>(&Showroom::buyBtn))
      .field("ownedTag", showroomMember<W>(&Showroom::ownedTag))
      .field("unlockText", showroomMember<W>(&Showroom::unlockText))
      .field("leftButton", showroomMember<W>(&Showroom::leftButton))
      .field("rightButton", showroomMember<W>(&Showroom::rightButton))
      .field("unlockDialog", showroomMember<W>(&Showroom::unlockDialog))
      .field("insuficientCash", showroomMember<W>(&Showroom::insuficientCash))
      .field("weaponSelectionPanel", showroomMember<W>(&Showroom::ownPanel))
      .field("WeaponSelectionScript", showroomMember<W>(&Showroom::ownScript))
      .field("mainMenuPanel", showroomMember<W>(&Showroom::mainMenuPanel))
      .field("mainMenuScript", showroomMember<W>(&Showroom::mainMenuScript))
      .field("levelSelectionPanel", showroomMember<W>(&Showroom::nextPanel))
      .field("levelSelectionScript", showroomMember<W>(&Showroom::nextScript))
      .field("loading", showroomMember<W>(&Showroom::loading))
      .field("wCam", showroomMember<W>(&Showroom::itemCam))
      .field("mCam", showroomMember<W>(&Showroom::menuCam))
      .field("isLocked", showroomMember<W>(&Showroom::isLocked));
  // Needs NextBtnFun and BackButtonFun to be accessible members of this class, since the shared
  // list takes their addresses through it.
  reflectShowroomHandlers(c);
}

}  // namespace shop
