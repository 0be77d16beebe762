/*
 * Runs an item carousel for a derived screen, which supplies the index and the click sounds.
 * Update() rereads the stored balance and ownership keys, so the arrows, the lock picture and
 * isLocked follow a step or a purchase without the handlers touching them. The arrow handlers move
 * the index and swap the shown objects. showDialogs() offers an item only when it is priced,
 * affordable and unowned; UnlockYesFun() then lets unlockFunction() take the price and write the
 * ownership key.
 */
#include "shop/showroom.h"

#include <limits>

#include "engine/engine.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "foundation/player_settings.h"

namespace shop {

void Showroom::OnEnable() {
  switchRef(itemCam, true, "the showroom camera");
  writeBalance(" $ ", "");
  isLocked = false;
  // Index 0 has no charged price, so its key is written here; without it setLocks() would lock an
  // item that cannot be bought.
  store().setInt(ownershipKey(0), 1);
  store().setInt("texture", index());
}

void Showroom::Update() {
  writeBalance("", "$");
  setLeftRightButtons(index(), 0, itemCount() - 1);
  setLocks();
}

// Update() rewrites this label as the number and "$", so the text other callers write lasts only
// until the next refresh.
void Showroom::writeBalance(const std::string& before, const std::string& after) {
  if (present(totalEarningTxt, "totalEarningTxt"))
    totalEarningTxt->text = before + std::to_string(foundation::cashBalance(store())) + after;
}

// Keys count from 1: index 2 with the prefix "Weapon" gives "Weapon3". The bare prefix is a
// different key, which holds the chosen item.
std::string Showroom::ownershipKey(int32_t k) const {
  return kind_.ownershipPrefix + std::to_string(k + 1);
}

bool Showroom::owned(int32_t k) {
  return store().getInt(ownershipKey(k)) != 0;
}

// Price fields sit one above the index, so index 1 reads price2. On false, price is left
// untouched.
bool Showroom::chargedPrice(int32_t k, int32_t& price) const {
  switch (k) {
    case 1: price = price2; return true;
    case 2: price = price3; return true;
    case 3: price = price4; return true;
    case 4: price = price5; return true;
    case 5: price = price6; return true;
    default: return false;
  }
}

void Showroom::setLeftRightButtons(int32_t number, int32_t min, int32_t max) {
  if (number != min && number != max) {
    switchRef(rightButton, true, "rightButton");
    switchRef(leftButton, true, "leftButton");
  }
  if (number == min) {
    switchRef(leftButton, false, "leftButton");
    switchRef(rightButton, true, "rightButton");
  }
  if (number == max) {
    switchRef(rightButton, false, "rightButton");
    switchRef(leftButton, true, "leftButton");
  }
}

// Starts from unlocked and locks only an index that has a key with nothing stored; an index past
// the six keys counts as unlocked.
void Showroom::setLocks() {
  switchRef(buyBtn, false, "buyBtn");
  switchRef(lockedImage, false, "lockedImage");
  isLocked = false;
  const int32_t k = index();
  if (k >= 0 && k < kOwnershipKeys && !owned(k)) {
    switchRef(buyBtn, true, "buyBtn");
    switchRef(lockedImage, true, "lockedImage");
    isLocked = true;
  }
  // An owned item says so where a locked one shows its price (optional: older scenes lack it).
  if (ownedTag) {
    ownedTag->setActive(!isLocked);
    if (pricetxt) pricetxt->object().setActive(isLocked);
  }
}

std::string Showroom::itemName(int32_t k) {
  engine::SceneObject* o = k >= 0 && static_cast<size_t>(k) < items.size() ? items[k] : nullptr;
  auto* name = o ? o->getComponent<engine::Label>() : nullptr;
  return name && !name->text.empty() ? name->text : "this item";
}

void Showroom::switchEntry(const std::vector<engine::SceneObject*>& list, int32_t i, bool on,
                           const char* name) {
  // The lists are parallel to the showroom objects; a short one is content to mend, not a crash.
  if (i < 0 || static_cast<size_t>(i) >= list.size()) {
    present(nullptr, name);
    return;
  }
  switchRef(list[static_cast<size_t>(i)], on, name);
}

// The passed list sets only how many indices are visited; switchEntry() checks each of the three
// lists for its own length.
void Showroom::setAllItemsFalse(const std::vector<engine::SceneObject*>& list) {
  for (int32_t i = 0; static_cast<size_t>(i) < list.size(); ++i) {
    switchEntry(itemList, i, false, "an entry of the showroom objects");
    switchEntry(specs, i, false, "an entry of the stats panels");
    switchEntry(items, i, false, "an entry of the second objects");
  }
}

void Showroom::setItemActive(const std::vector<engine::SceneObject*>& /*list*/, int32_t n) {
  switchEntry(specs, n, true, "an entry of the stats panels");
  switchEntry(itemList, n, true, "an entry of the showroom objects");
  switchEntry(items, n, true, "an entry of the second objects");
}

void Showroom::showItem() {
  // Everything goes off before one entry goes on, so no record of the previous index is needed.
  setAllItemsFalse(itemList);
  setItemActive(itemList, index());
  const int32_t k = index();
  if (k >= 0 && static_cast<size_t>(k) < shownPrice.size()) {
    if (present(pricetxt, "the price label")) pricetxt->text = std::to_string(shownPrice[k]) + "$";
  } else {
    present(nullptr, "a shown price for every item");
  }
}

void Showroom::LeftFun() {
  playArrowClick();
  int32_t& k = index();
  // With six items, 0 wraps to 5, and 6 still reaches 5 by the plain step down. An empty list
  // gives -1, which showItem() treats as out of range.
  if (k <= 0 || k > itemCount())  // below 0 after the step, or out of the list already
    k = itemCount() - 1;
  else
    --k;
  showItem();
}

void Showroom::RightFun() {
  int32_t& k = index();
  engine().log().write(std::to_string(k));
  playArrowClick();
  if (k < 0 || k >= itemCount() - 1)  // N or more after the step
    k = 0;
  else
    ++k;
  showItem();
}

void Showroom::showDialogs() {
  const int32_t k = index();
  int32_t price = 0;
  if (chargedPrice(k, price) && foundation::cashBalance(store()) >= price && !owned(k)) {
    if (unlockText)
      unlockText->text = "Buy " + itemName(k) + " for " + std::to_string(price) + "$?";
    switchRef(unlockDialog, true, "unlockDialog");
    if (kind_.unlockDialogFirstChild && present(unlockDialog, "unlockDialog"))
      switchRef(unlockDialog->child(0), true, "the unlock dialog's first child");
    return;
  }
  switchRef(insuficientCash, true, "insuficientCash");
}

void Showroom::unlockFunction() {
  const int32_t k = index();
  int32_t price = 0;
  const int32_t balance = foundation::cashBalance(store());
  // The balance is checked again because this is also a handler that can be called without the
  // dialog.
  if (!chargedPrice(k, price) || balance < price) return;
  // In 64 bits: a negative price from the scene must not overflow the balance.
  const int64_t left = int64_t{balance} - price;
  // The balance covers the price, so the result is never below 0 and only the top needs a limit:
  // 2147483647 with a price of -1 stays 2147483647.
  store().setInt("TotalEarning", left > std::numeric_limits<int32_t>::max()
                                     ? std::numeric_limits<int32_t>::max()
                                     : static_cast<int32_t>(left));
  store().setInt(ownershipKey(k), 1);
}

void Showroom::UnlockYesFun() {
  playClick();
  unlockFunction();
  writeBalance(" ", " $");
  switchRef(unlockDialog, false, "unlockDialog");
}

void Showroom::UnlockNoBtn() {
  playClick();
  switchRef(unlockDialog, false, "unlockDialog");
}

void Showroom::CashOKBtnFun() {
  playClick();
  switchRef(insuficientCash, false, "insuficientCash");
}

void Showroom::showAd() {
  playClick();
}

void Showroom::GiveReward() {
  const int32_t balance = foundation::cashBalance(store());
  // Compared before adding, so the sum cannot overflow: a balance of 2147483600 becomes
  // 2147483647.
  store().setInt("TotalEarning", balance > std::numeric_limits<int32_t>::max() - kReward
                                     ? std::numeric_limits<int32_t>::max()
                                     : balance + kReward);
}

}  // namespace shop
