/*
 * Collects the scene's Enemy components once at start, then writes enemyCount to the label on each
 * update; the list's size is not used for it.
 */
#include "missions/enemy_spawn_script.h"

#include <string>

#include "engine/engine.h"
#include "engine/reflection.h"
#include "missions/enemy.h"

namespace missions {

EnemySpawnScript* EnemySpawnScript::instance = nullptr;

EnemySpawnScript::~EnemySpawnScript() {
  // A later Awake may have replaced the pointer, so only the script it still names clears it.
  if (instance == this) instance = nullptr;
}

void EnemySpawnScript::Awake() {
  instance = this;
}

void EnemySpawnScript::Start() {
  enemies = scene().findAll<Enemy>();
  if (!enemyCountText)
    engine().log().write("EnemySpawnScript on " + object().path() +
                         " has no enemyCountText; the count is not shown");
}

void EnemySpawnScript::Update() {
  // An enemyCount of 3 shows as "Enemies Left: 3".
  if (enemyCountText) enemyCountText->text = "Enemies Left: " + std::to_string(enemyCount);
}

void reflect(engine::ClassBuilder<EnemySpawnScript>& c) {
  c.field("enemyCount", &EnemySpawnScript::enemyCount)
      .field("enemyCountText", &EnemySpawnScript::enemyCountText)
      .field("enemies", &EnemySpawnScript::enemies);
}

}  // namespace missions
