/*
 * Supplies the garage's side of the showroom: its own index, its own clips and a loading bar that
 * times the way out. Next, on an unlocked vehicle, and Back show the overlay, set check and start
 * a routine. Update() then adds one to the bar each frame until barFull() lets the routine go on.
 * In one step the routine clears check, hides the overlay, empties the bar and swaps scripts and
 * panels; Next's routine also stores the choice.
 */
#include "shop/vehicle_selection.h"

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/scene_object.h"
#include "engine/ui.h"

namespace shop {

VehicleSelection* VehicleSelection::instance = nullptr;

VehicleSelection::~VehicleSelection() {
  // Clears the pointer only if it is still this script's, so a newer garage that has already run
  // Awake() keeps its own.
  if (instance == this) instance = nullptr;
}

void VehicleSelection::Awake() {
  instance = this;
}

void VehicleSelection::Update() {
  // The override replaces the shared refresh, so it is called by hand; it sets the isLocked that
  // NextBtnFun() reads.
  Showroom::Update();
  // The step is per frame, not per second: 100 frames from empty, about 1.7 s at 60 frames a
  // second.
  if (check && present(loadingbar, "loadingbar")) loadingbar->setValue(loadingbar->value + 1.f);
}

// Whole numbers up to 100 are exact in a float, so equality works. A bar starting at 0.5 would
// pass from 99.5 to 100.5 and never match.
bool VehicleSelection::barFull() const {
  // Exactly 100: the bar grows by whole steps from 0.
  return loadingbar && loadingbar->value == kBarFull;
}

void VehicleSelection::setBar(float value) {
  if (present(loadingbar, "loadingbar")) loadingbar->setValue(value);
}

// A stored "SoundEffects" of 0 means the effects are on; any other value mutes these clips.
void VehicleSelection::playOwn(const engine::AudioClip* clip, const char* name) {
  // The garage's clips are its own, not the sound board's; the effects switch still holds.
  if (store().getInt("SoundEffects") != 0) return;
  auto* source = object().getComponent<engine::AudioSource>();
  if (present(source, "AudioSource on its own object") && present(clip, name))
    source->PlayOneShot(clip);
}

void VehicleSelection::playClickSound() {
  playOwn(click, "click");
}

void VehicleSelection::SettingsClickSound() {
  playOwn(SettingsClick, "SettingsClick");
}

void VehicleSelection::NextBtnFun() {
  playClickSound();
  if (isLocked) {
    showDialogs();
    return;
  }
  switchRef(loading, true, "loading");
  // Without this flag Update() leaves the bar where it is and the routine's wait does not end.
  check = true;
  StartRoutine(waitforNext11());
}

engine::FrameRoutine VehicleSelection::waitforNext11() {
  if (!loadingbar || loadingbar->maxValue < kBarFull)
    engine().log().write("VehicleSelection on " + object().path() +
                         ": its loadingbar cannot reach 100; the wait would never end");
  // The condition captures this, so the script must live as long as the wait.
  co_await engine::WaitUntil{[this] { return barFull(); }};
  // Stops Update() from filling the bar again once it has been emptied below.
  check = false;
  switchRef(loading, false, "loading");
  // A bar left at 100 would end the next wait at once, or step to 101 and miss the equality.
  setBar(0.f);
  const int64_t chosen = int64_t{activeObjectIdx} + 1;  // no overflow for any index
  // Index 2 stores "Vehicle" as 3 but "texture" as 2: the first counts from 1, the second from 0.
  store().setInt("Vehicle", chosen > INT32_MAX ? INT32_MAX : static_cast<int32_t>(chosen));
  store().setInt("texture", activeObjectIdx);
  // No wait follows, so the four switches happen within one step of the routine.
  switchRef(ownScript, false, "vehicleSelectionScript");
  switchRef(nextScript, true, "LevelSelectionScript");
  switchRef(ownPanel, false, "vehcicleselectionPanel");
  switchRef(nextPanel, true, "LevelSelectionPanel");
}

void VehicleSelection::BackButtonFun() {
  playClickSound();
  switchRef(loading, true, "loading");
  check = true;
  StartRoutine(waitforback());
}

// Going back stores nothing, so "Vehicle" keeps the last choice made with Next.
engine::FrameRoutine VehicleSelection::waitforback() {
  co_await engine::WaitUntil{[this] { return barFull(); }};
  // The menu camera goes on before the garage's goes off, so this hand-over has no moment with
  // both off.
  switchRef(menuCam, true, "mcam");
  switchRef(itemCam, false, "vcam");
  switchRef(ownPanel, false, "vehcicleselectionPanel");
  switchRef(mainMenuScript, true, "mainMenuScript");
  switchRef(ownScript, false, "vehicleSelectionScript");
  switchRef(nextScript, false, "LevelSelectionScript");
  switchRef(mainMenuPanel, true, "mainMenuPanel");
  check = false;
  switchRef(loading, false, "loading");
  setBar(0.f);
}

void reflect(engine::ClassBuilder<VehicleSelection>& c) {
  using V = VehicleSelection;
  // The strings are lookup names, odd spellings included, so they must match the scene data.
  // showroomMember() turns a pointer to a Showroom member into one of this class.
  c.field("activeObjectIdx", &V::activeObjectIdx)
      .field("vehicleList", showroomMember<V>(&Showroom::itemList))
      .field("vehicles", showroomMember<V>(&Showroom::items))
      .field("Car_Specs", showroomMember<V>(&Showroom::specs))
      .field("vehicleprice", showroomMember<V>(&Showroom::shownPrice))
      .field("Vehicle2Price", showroomMember<V>(&Showroom::price2))
      .field("Vehicle3Price", showroomMember<V>(&Showroom::price3))
      .field("Vehicle4Price", showroomMember<V>(&Showroom::price4))
      .field("Vehicle5Price", showroomMember<V>(&Showroom::price5))
      .field("Vehicle6Price", showroomMember<V>(&Showroom::price6))
      .field("totalEarningTxt", showroomMember<V>(&Showroom::totalEarningTxt))
      .field("vehiclepricetxt", showroomMember<V>(&Showroom::pricetxt))
      .field("lockedImage", showroomMember<V>(&Showroom::lockedImage))
      .field("buyBtn", showroomMember<V>(&Showroom::buyBtn))
      .field("ownedTag", showroomMember<V>(&Showroom::ownedTag))
      .field("unlockText", showroomMember<V>(&Showroom::unlockText))
      .field("leftButton", showroomMember<V>(&Showroom::leftButton))
      .field("rightButton", showroomMember<V>(&Showroom::rightButton))
      .field("unlockDialog", showroomMember<V>(&Showroom::unlockDialog))
      .field("insuficientCash", showroomMember<V>(&Showroom::insuficientCash))
      .field("vehcicleselectionPanel", showroomMember<V>(&Showroom::ownPanel))
      .field("vehicleSelectionScript", showroomMember<V>(&Showroom::ownScript))
      .field("mainMenuPanel", showroomMember<V>(&Showroom::mainMenuPanel))
      .field("mainMenuScript", showroomMember<V>(&Showroom::mainMenuScript))
      .field("LevelSelectionPanel", showroomMember<V>(&Showroom::nextPanel))
      .field("LevelSelectionScript", showroomMember<V>(&Showroom::nextScript))
      .field("loading", showroomMember<V>(&Showroom::loading))
      .field("loadingbar", &V::loadingbar)
      .field("check", &V::check)
      .field("vcam", showroomMember<V>(&Showroom::itemCam))
      .field("mcam", showroomMember<V>(&Showroom::menuCam))
      .field("click", &V::click)
      .field("SettingsClick", &V::SettingsClick)
      .field("isLocked", showroomMember<V>(&Showroom::isLocked))
      .handler("playClickSound", &V::playClickSound)
      .handler("SettingsClickSound", &V::SettingsClickSound);
  // The shared list also names NextBtnFun and BackButtonFun, which Showroom lacks, so the screen's
  // class must declare both.
  reflectShowroomHandlers(c);
}

}  // namespace shop
