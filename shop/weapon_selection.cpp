#include "shop/weapon_selection.h"

namespace shop {

int32_t WeaponSelection::activeObjectIdx = 0;

}  // namespace shop
