// The mission controller of a mission scene, reached through `instance`. Before the first frame
// it sets the mission up from the level table: the player's spawn point, the enemy counter, the
// enemies on their patrol routes, the music and effects switches and the first level's heal.
// From then on it runs the mission: the heal button and its hint, pause and help, the slow-motion
// finish once the counter runs out, the failure when the player dies, the result handshake for the
// results panel, and the way out (same level, next level, main menu).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"
#include "missions/levels_data.h"
#include "missions/scene_references.h"

namespace engine {
class Camera;
class Label;
class SceneObject;
class Slider;
}  // namespace engine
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

  engine::Label* healChanceText = nullptr;     // shows healChances
  engine::SceneObject* handpointer = nullptr;  // points at the heal button on level 1
  bool isHandpointer = false;                  // the heal button was pressed: no more hint
  bool levelcomplete = false;                  // the finish has begun
  engine::Camera* playerCamera = nullptr;
  engine::SceneObject* HelpDialogue = nullptr;
  engine::SceneObject* levelCompleteDialogue = nullptr;
  engine::SceneObject* levelFailedDialogue = nullptr;
  engine::SceneObject* gameOverScript = nullptr;  // carries the results panel; off until the end
  engine::SceneObject* loading = nullptr;         // the loading overlay
  engine::Slider* loadingbar = nullptr;           // 0..100
  engine::SceneObject* pauseBtn = nullptr;        // the pause button; off once the mission ended

  static constexpr int32_t kLastLevel = 20;
  static constexpr int32_t kEarningComplete = 500;
  static constexpr float kFinishFieldOfView = 90.f;
  static constexpr float kFinishTimeScale = 0.2f;
  static constexpr double kCompleteAfterSeconds = 2.0;  // real time, slow motion or not
  static constexpr double kFailedAfterSeconds = 1.0;    // real time
  static constexpr int32_t kHealChancesForButton = 1;
  static constexpr float kHintHitPoints = 80.f;  // the hint shows at or below this
  static constexpr float kHealAbove = 5.f;       // a heal needs more than this...
  static constexpr float kHealBelow = 80.f;      // ...and less than this
  static constexpr float kHealAmount = 50.f;

  LevelManagerScript() = default;
  LevelManagerScript(const LevelManagerScript&) = default;
  ~LevelManagerScript() override;

  void Awake() override;
  void Start() override;
  void Update() override;

  // A health kit was collected, by touch or by use: one more heal. Nothing caps them.
  void addHealChance();

  // The player died.
  void LevelFailed();
  // An enemy died as a ragdoll: the head-shot label goes until the next killing head shot.
  void HideHeadShotText();

  // Button handlers.
  void HealPlayer();
  void PauseButton();
  void ResumeButton();
  void HelpOKButton();
  void RestartBtn();
  void Menu();
  void Next();

  engine::FrameRoutine WaitLevelComplete();
  engine::FrameRoutine WaitLevelFailed();
  engine::FrameRoutine WaitMainMenu();

 private:
  void slowMotionFinish();
  // Switches `o` when the scene gave it; a missing one is logged once, by `name`.
  void switchRef(engine::SceneObject* o, bool on, const char* name);
  bool present(const void* ref, const char* name);
  void clickSound();
  void logMissingReferences();
  void placePlayer();
  void placeEnemies(const LevelsData& row);
  void leaveWithoutRow();
  void endPause();

  SceneReferences refs_;  // references left empty, logged once each
  bool hasRow_ = true;    // "Level" has a row in the table: there is a mission to play
  bool leaving_ = false;  // no mission: on the way back to the menu
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<LevelManagerScript>& c);

}  // namespace missions
