// The mission controller of a mission scene, reached through `instance`. Before the first frame
// it sets the mission up from the level table: the player's spawn point, the enemy counter, the
// enemies on their patrol routes, the music and effects switches and the first level's heal.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene_script.h"
#include "missions/levels_data.h"

namespace engine {
class SceneObject;
}
namespace fps {
class PatrolRoute;
}

namespace missions {

class LevelManagerScript : public engine::SceneScript {
 public:
  // The controller of the current scene, set at creation; the last one created wins.
  static LevelManagerScript* instance;

  // Only the first this many spawn points are drawn from.
  static constexpr int32_t kSpawnPointCount = 5;

  std::vector<LevelsData> levels;  // row "Level" - 1 is the level played
  int32_t levelPrefs = 0;
  int32_t musicPrefs = 0;
  int32_t soundEffectsPrefs = 0;
  std::vector<engine::SceneObject*> spawnPoints;
  int32_t rIndx = 0;
  engine::SceneObject* fpsPlayer = nullptr;
  std::vector<engine::SceneObject*> instantiateEnemies;  // enemy templates
  std::vector<fps::PatrolRoute*> wayPoints;              // gathered at set-up, engine order
  engine::SceneObject* backgroundMusic = nullptr;
  engine::SceneObject* soundEffects = nullptr;
  engine::SceneObject* playerControlCanvas = nullptr;
  engine::SceneObject* playerButtonsControls = nullptr;
  engine::SceneObject* pausePanel = nullptr;
  engine::SceneObject* endAnimsImg = nullptr;
  engine::SceneObject* healButton = nullptr;  // carries the heal Button

  int32_t healChances = 0;
  engine::SceneObject* headShotText = nullptr;  // the head-shot label
  engine::SceneObject* painFade = nullptr;      // the pain overlay
  bool levelFailedCalled = false;

  LevelManagerScript() = default;
  LevelManagerScript(const LevelManagerScript&) = default;
  ~LevelManagerScript() override;

  void Awake() override;
  void Start() override;

  // The player died.
  void LevelFailed();
  // An enemy died as a ragdoll: the head-shot label goes until the next killing head shot.
  void HideHeadShotText();

 private:
  void logMissingReferences();
  void placePlayer();
  void placeEnemies(const LevelsData& row);
};

}  // namespace missions
