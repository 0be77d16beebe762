// The controller of the timed vehicle run ("Game Play"), reached through `instance`. Before the
// first frame it switches the chosen vehicle on at the current level's start point and shows the
// allowance and the points; every frame its own object follows the vehicle. It offers pause,
// resume, restart, the menu, the skip-level prompt, the objective dialog and the vehicle reset,
// and ends the run through LevelComplete (the finish was reached) or TimeOver (the time ran out),
// which the scene's own finish volume and countdown call.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"

namespace engine {
struct AudioClip;
class Label;
class SceneObject;
}  // namespace engine

namespace missions {

class GamePlayScript : public engine::SceneScript {
 public:
  static GamePlayScript* instance;

  std::vector<engine::SceneObject*> BicycleList;  // entry i is garage vehicle i + 1
  engine::SceneObject* Loader = nullptr;          // the chosen vehicle, set at start
  engine::SceneObject* target = nullptr;          // its transform; this object follows it
  engine::SceneObject* loaderspawnobj = nullptr;  // child k: the spawn group of level k + 1
  std::vector<engine::SceneObject*> Spawnpoints;  // the spawn groups, filled at start
  float mytime = 0.f;                             // the allowance in seconds
  engine::Label* timeRemaning = nullptr;
  int32_t scoress = 0;
  engine::Label* totalpoints = nullptr;
  engine::SceneObject* pauseMenu = nullptr;
  engine::SceneObject* Loading = nullptr;
  engine::SceneObject* ObjectiveDialog = nullptr;
  engine::SceneObject* controllerButtonsPanel = nullptr;
  const engine::AudioClip* click = nullptr;
  int32_t levelPlayed = 0;  // the course the set-up placed the vehicle on (1-based); 0 before

  static constexpr int32_t kEarningFinished = 150;
  static constexpr double kLeaveAfterSeconds = 2.0;  // scaled
  static constexpr float kResetLift = 3.f;

  GamePlayScript() = default;
  GamePlayScript(const GamePlayScript&) = default;
  ~GamePlayScript() override;

  void Awake() override;
  void Start() override;
  void Update() override;

  // Ends of the run, called by the scene's finish volume and countdown.
  void LevelComplete();
  void TimeOver();

  // Button handlers.
  void PauseButton();
  void resumeFunction();
  void skipLevelButtonClick();
  void skipLevelyesButton();
  void skipLevelNoButton();
  void objectiveokbutton();
  void OkObjectiveDialog();
  void ResetCar1();
  void restart();
  void Menu();
  void SettingTootgle() {}
  void playClickSound();

  engine::FrameRoutine Wait();      // before "Game Play" again
  engine::FrameRoutine menuWait();  // before "Main Menu"

  // restart or Menu is under way: the run is over, whatever the clock or the finish say now.
  bool leaving() const;

  // Index into BicycleList of the stored "Vehicle"; a value outside the list falls back to the
  // first vehicle (logged). -1 when the list is empty.
  int32_t vehicleIndex();

 private:
  void placeVehicle();
  void switchRef(engine::SceneObject* o, bool on, const char* name);
  bool present(const void* ref, const char* name);

  std::set<std::string> reportedMissing_;
};

// The whole-number part of a time in seconds as a stored integer (fraction dropped); a value that
// is no number reads 0, one beyond the integer range stops at its end.
int32_t wholeSeconds(float seconds);

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<GamePlayScript>& c);

}  // namespace missions
