/*
 * Registers every field of a level-table row with the engine's reflection, under a text name.
 */
#include "missions/levels_data.h"

#include "engine/reflection.h"

namespace missions {

void reflect(engine::RecordBuilder<LevelsData>& r) {
  // Scene files use these strings, so renaming a member must leave its string unchanged.
  r.field("levelno", &LevelsData::levelno)
      .field("totalNoOfEnemies", &LevelsData::totalNoOfEnemies)
      .field("hasBossFight", &LevelsData::hasBossFight)
      .field("enemiesCount", &LevelsData::enemiesCount)
      .field("HealthkitCount", &LevelsData::HealthkitCount);
}

}  // namespace missions
