// The enemy counter of a mission scene: the enemies still to be killed, reached through
// `instance`, and shown on its label every frame.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"

namespace engine {
class Label;
}

namespace missions {

class Enemy;

class EnemySpawnScript : public engine::SceneScript {
 public:
  // The counter of the current scene, set at creation; the last one created wins.
  static EnemySpawnScript* instance;

  int32_t enemyCount = 0;  // may fall below 0
  engine::Label* enemyCountText = nullptr;
  std::vector<Enemy*> enemies;  // the scene's Enemy scripts, gathered once at the start

  EnemySpawnScript() = default;
  EnemySpawnScript(const EnemySpawnScript&) = default;
  ~EnemySpawnScript() override;

  void Awake() override;
  void Start() override;
  void Update() override;
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<EnemySpawnScript>& c);

}  // namespace missions
