#include "shop/registration.h"

#include <mutex>

#include "engine/reflection.h"
#include "engine/ui.h"
#include "shop/vehicle_selection.h"
#include "shop/weapon_selection.h"

namespace shop {

namespace {

// A field of the shared showroom as a member of the screen's own class, for its registration.
template <class T, class M>
M T::*member(M Showroom::*m) {
  return m;
}

// The handlers both showrooms share, under the same names.
template <class T>
void addShowroomHandlers(engine::ClassBuilder<T>& b) {
  b.handler("LeftFun", &T::LeftFun)
      .handler("RightFun", &T::RightFun)
      .handler("UnlockYesFun", &T::UnlockYesFun)
      .handler("UnlockNoBtn", &T::UnlockNoBtn)
      .handler("CashOKBtnFun", &T::CashOKBtnFun)
      .handler("showAd", &T::showAd)
      .handler("GiveReward", &T::GiveReward)
      .handler("showDialogs", &T::showDialogs)
      .handler("unlockFunction", &T::unlockFunction)
      .handler("NextBtnFun", &T::NextBtnFun)
      .handler("BackButtonFun", &T::BackButtonFun);
}

}  // namespace

void registerShopTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    using W = WeaponSelection;
    auto b = engine::Registry::get().add<W>("WeaponSelection");
    b.field("WeaponList", member<W>(&Showroom::itemList))
        .field("Weapons", member<W>(&Showroom::items))
        .field("Weapon_Specs", member<W>(&Showroom::specs))
        .field("Weaponprice", member<W>(&Showroom::shownPrice))
        .field("Weapon2Price", member<W>(&Showroom::price2))
        .field("Weapon3Price", member<W>(&Showroom::price3))
        .field("Weapon4Price", member<W>(&Showroom::price4))
        .field("Weapon5Price", member<W>(&Showroom::price5))
        .field("Weapon6Price", member<W>(&Showroom::price6))
        .field("totalEarningTxt", member<W>(&Showroom::totalEarningTxt))
        .field("Weaponpricetxt", member<W>(&Showroom::pricetxt))
        .field("lockedImage", member<W>(&Showroom::lockedImage))
        .field("buyBtn", member<W>(&Showroom::buyBtn))
        .field("ownedTag", member<W>(&Showroom::ownedTag))
        .field("unlockText", member<W>(&Showroom::unlockText))
        .field("leftButton", member<W>(&Showroom::leftButton))
        .field("rightButton", member<W>(&Showroom::rightButton))
        .field("unlockDialog", member<W>(&Showroom::unlockDialog))
        .field("insuficientCash", member<W>(&Showroom::insuficientCash))
        .field("weaponSelectionPanel", member<W>(&Showroom::ownPanel))
        .field("WeaponSelectionScript", member<W>(&Showroom::ownScript))
        .field("mainMenuPanel", member<W>(&Showroom::mainMenuPanel))
        .field("mainMenuScript", member<W>(&Showroom::mainMenuScript))
        .field("levelSelectionPanel", member<W>(&Showroom::nextPanel))
        .field("levelSelectionScript", member<W>(&Showroom::nextScript))
        .field("loading", member<W>(&Showroom::loading))
        .field("wCam", member<W>(&Showroom::itemCam))
        .field("mCam", member<W>(&Showroom::menuCam))
        .field("isLocked", member<W>(&Showroom::isLocked));
    addShowroomHandlers(b);

    using V = VehicleSelection;
    auto g = engine::Registry::get().add<V>("VehicleSelection");
    g.field("activeObjectIdx", &V::activeObjectIdx)
        .field("vehicleList", member<V>(&Showroom::itemList))
        .field("vehicles", member<V>(&Showroom::items))
        .field("Car_Specs", member<V>(&Showroom::specs))
        .field("vehicleprice", member<V>(&Showroom::shownPrice))
        .field("Vehicle2Price", member<V>(&Showroom::price2))
        .field("Vehicle3Price", member<V>(&Showroom::price3))
        .field("Vehicle4Price", member<V>(&Showroom::price4))
        .field("Vehicle5Price", member<V>(&Showroom::price5))
        .field("Vehicle6Price", member<V>(&Showroom::price6))
        .field("totalEarningTxt", member<V>(&Showroom::totalEarningTxt))
        .field("vehiclepricetxt", member<V>(&Showroom::pricetxt))
        .field("lockedImage", member<V>(&Showroom::lockedImage))
        .field("buyBtn", member<V>(&Showroom::buyBtn))
        .field("ownedTag", member<V>(&Showroom::ownedTag))
        .field("unlockText", member<V>(&Showroom::unlockText))
        .field("leftButton", member<V>(&Showroom::leftButton))
        .field("rightButton", member<V>(&Showroom::rightButton))
        .field("unlockDialog", member<V>(&Showroom::unlockDialog))
        .field("insuficientCash", member<V>(&Showroom::insuficientCash))
        .field("vehcicleselectionPanel", member<V>(&Showroom::ownPanel))
        .field("vehicleSelectionScript", member<V>(&Showroom::ownScript))
        .field("mainMenuPanel", member<V>(&Showroom::mainMenuPanel))
        .field("mainMenuScript", member<V>(&Showroom::mainMenuScript))
        .field("LevelSelectionPanel", member<V>(&Showroom::nextPanel))
        .field("LevelSelectionScript", member<V>(&Showroom::nextScript))
        .field("loading", member<V>(&Showroom::loading))
        .field("loadingbar", &V::loadingbar)
        .field("check", &V::check)
        .field("vcam", member<V>(&Showroom::itemCam))
        .field("mcam", member<V>(&Showroom::menuCam))
        .field("click", &V::click)
        .field("SettingsClick", &V::SettingsClick)
        .field("isLocked", member<V>(&Showroom::isLocked))
        .handler("playClickSound", &V::playClickSound)
        .handler("SettingsClickSound", &V::SettingsClickSound);
    addShowroomHandlers(g);
  });
}

}  // namespace shop
