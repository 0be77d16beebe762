// The weapon armoury.
#pragma once

#include <cstdint>

#include "engine/scene_script.h"

namespace shop {

class WeaponSelection : public engine::SceneScript {
 public:
  // The armoury's weapon last shown in this run of the application (memory only, never saved);
  // the missions start on it.
  static int32_t activeObjectIdx;
};

}  // namespace shop
