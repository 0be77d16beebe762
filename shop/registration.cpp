/*
 * Adds the two shop screens to the engine's registry, behind a once flag that turns repeated calls
 * into no-ops.
 */
#include "shop/registration.h"

#include <mutex>

#include "engine/reflection.h"
#include "shop/vehicle_selection.h"
#include "shop/weapon_selection.h"

namespace shop {

void registerShopTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::Registry& r = engine::Registry::get();
    r.add<WeaponSelection>("WeaponSelection");
    r.add<VehicleSelection>("VehicleSelection");
  });
}

}  // namespace shop
