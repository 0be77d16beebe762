// What the armoury and the garage share: a carousel of items (each a showroom object, a second
// object and a stats panel, switched together), the arrows hidden at the ends, the lock
// picture and buy button that follow the shown item's ownership key, the unlock and
// insufficient-cash dialogs, the purchase with the cash balance "TotalEarning", and the balance and
// price labels. Each screen registers these fields under its own names and adds its own way out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/reflection_fwd.h"
#include "foundation/menu_screen.h"

namespace engine {
class Label;
class SceneObject;
}  // namespace engine

namespace shop {

// What sets a showroom apart beside its field names.
struct ShowroomKind {
  const char* ownershipPrefix;  // "Weapon": keys "Weapon1".."Weapon6"
  bool unlockDialogFirstChild;  // the unlock dialog's first child is switched on with it
};

class Showroom : public foundation::MenuScreen {
 public:
  static constexpr int32_t kOwnershipKeys = 6;  // indices 0..5 have a key; 0 is always owned
  static constexpr int32_t kReward = 50;

  std::vector<engine::SceneObject*> itemList;  // the showroom objects; their count is N
  std::vector<engine::SceneObject*> items;     // the second objects
  std::vector<engine::SceneObject*> specs;     // the stats panels (Weapon_Specs)
  std::vector<int32_t> shownPrice;             // per index
  int32_t price2 = 0, price3 = 0, price4 = 0, price5 = 0, price6 = 0;  // charged, indices 1..5
  engine::Label* totalEarningTxt = nullptr;
  engine::Label* pricetxt = nullptr;
  engine::SceneObject* lockedImage = nullptr;
  engine::SceneObject* buyBtn = nullptr;
  // Ours: the tag shown instead of the price while the shown item is owned, and the unlock
  // dialog's text, which names the item and what it costs.
  engine::SceneObject* ownedTag = nullptr;
  engine::Label* unlockText = nullptr;
  engine::SceneObject* leftButton = nullptr;
  engine::SceneObject* rightButton = nullptr;
  engine::SceneObject* unlockDialog = nullptr;
  engine::SceneObject* insuficientCash = nullptr;
  engine::SceneObject* ownPanel = nullptr;
  engine::SceneObject* ownScript = nullptr;
  engine::SceneObject* mainMenuPanel = nullptr;
  engine::SceneObject* mainMenuScript = nullptr;
  engine::SceneObject* nextPanel = nullptr;
  engine::SceneObject* nextScript = nullptr;
  engine::SceneObject* loading = nullptr;
  engine::SceneObject* itemCam = nullptr;
  engine::SceneObject* menuCam = nullptr;
  bool isLocked = false;

  explicit Showroom(const ShowroomKind& kind) : kind_(kind) {}
  Showroom(const Showroom& o) = default;

  void OnEnable() override;
  void Update() override;

  // Button handlers.
  void LeftFun();
  void RightFun();
  void UnlockYesFun();
  void UnlockNoBtn();
  void CashOKBtnFun();
  void showAd();
  void GiveReward();

  void showDialogs();
  void unlockFunction();

  void setLeftRightButtons(int32_t number, int32_t min, int32_t max);
  void setLocks();
  void setAllItemsFalse(const std::vector<engine::SceneObject*>& list);
  void setItemActive(const std::vector<engine::SceneObject*>& list, int32_t n);

 protected:
  // The index of the item shown: the armoury's is static, the garage's its own.
  virtual int32_t& index() = 0;
  virtual void playClick() = 0;
  virtual void playArrowClick() = 0;

  int32_t itemCount() const { return static_cast<int32_t>(itemList.size()); }
  // The price charged for index k of 1..5; false for any other index.
  bool chargedPrice(int32_t k, int32_t& price) const;
  std::string ownershipKey(int32_t k) const;  // k of 0..5
  bool owned(int32_t k);
  std::string itemName(int32_t k);  // the text of entry k of the second objects (its name)
  void writeBalance(const std::string& before, const std::string& after);
  void showItem();  // Left and Right, after the index moved

 private:
  void switchEntry(const std::vector<engine::SceneObject*>& list, int32_t i, bool on,
                   const char* name);

  ShowroomKind kind_;
};

// A field of the shared showroom as a member of the screen's own class, for the screen's reflect.
template <class T, class M>
M T::*showroomMember(M Showroom::*m) {
  return m;
}

// The handlers both showrooms share, under the same names.
template <class T>
void reflectShowroomHandlers(engine::ClassBuilder<T>& c) {
  c.handler("LeftFun", &T::LeftFun)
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

}  // namespace shop
