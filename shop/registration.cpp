#include "shop/registration.h"

#include <mutex>

#include "engine/reflection.h"
#include "shop/weapon_selection.h"

namespace shop {

void registerShopTypes() {
  static std::once_flag once;
  std::call_once(once, [] { engine::Registry::get().add<WeaponSelection>("WeaponSelection"); });
}

}  // namespace shop
