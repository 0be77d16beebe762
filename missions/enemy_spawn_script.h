// The enemy counter of a mission scene: the enemies still to be killed, reached through
// `instance`.
#pragma once

#include <cstdint>

#include "engine/scene_script.h"

namespace missions {

class EnemySpawnScript : public engine::SceneScript {
 public:
  // The counter of the current scene, set at creation; the last one created wins.
  static EnemySpawnScript* instance;

  int32_t enemyCount = 0;  // may fall below 0

  EnemySpawnScript() = default;
  EnemySpawnScript(const EnemySpawnScript&) = default;
  ~EnemySpawnScript() override;

  void Awake() override;
};

}  // namespace missions
