// One row of a mission scene's level table; row i belongs to level i + 1.
#pragma once

#include <cstdint>
#include <string>

#include "engine/reflection_fwd.h"

namespace missions {

struct LevelsData {
  std::string levelno;           // the row's label, for the scene's author
  int32_t totalNoOfEnemies = 0;  // enemies made at set-up, one per patrol route
  bool hasBossFight = false;
  int32_t enemiesCount = 0;  // deaths that complete the mission
  int32_t HealthkitCount = 0;
};

// The fields that scene files and the driver reach by name.
void reflect(engine::RecordBuilder<LevelsData>& r);

}  // namespace missions
