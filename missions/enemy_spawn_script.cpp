#include "missions/enemy_spawn_script.h"

namespace missions {

EnemySpawnScript* EnemySpawnScript::instance = nullptr;

EnemySpawnScript::~EnemySpawnScript() {
  if (instance == this) instance = nullptr;
}

void EnemySpawnScript::Awake() {
  instance = this;
}

}  // namespace missions
