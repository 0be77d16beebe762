// The controller of the "Tutorial" scene, a first mission with one enemy to kill. At the start
// it marks the tutorial as not done, pays the tutorial earning still owed, shows the stored
// earning, sets the enemy counter to 1 and puts up the tutorial's control overlay; the first
// enemy death brings a slow-motion finish and, 1.5 s of real time later, the completion dialog
// with the result handshake. Its buttons pause, resume, restart, and leave for the main menu,
// where only Next records the tutorial as done.
#pragma once

#include <cstdint>
#include <string>

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"
#include "missions/scene_references.h"

namespace engine {
class Camera;
class SceneObject;
class Slider;
}  // namespace engine

namespace missions {

class TutorialGameScript : public engine::SceneScript {
 public:
  // The tutorial controller of the current scene, set at creation; nothing else reads it.
  static TutorialGameScript* instance;

  static constexpr int32_t kEarning = 150;
  static constexpr float kFinishFieldOfView = 90.f;
  static constexpr float kFinishTimeScale = 0.3f;
  static constexpr double kCompleteAfterSeconds = 1.5;  // real time, slow motion or not
  // Our own key: the tutorial earning written to "Earning" and not yet paid into
  // "TotalEarning". "Earning" alone cannot tell, since the results panel leaves a mission's paid
  // earning there.
  static constexpr const char* kUnpaidKey = "TutorialEarning";

  engine::SceneObject* tutorialPlayerControls = nullptr;  // the tutorial's control overlay
  engine::SceneObject* playButton = nullptr;              // off at the start
  engine::SceneObject* joystickImg1 = nullptr;            // off when finishing
  engine::SceneObject* trackpadImg2 = nullptr;            // hint images the scene sequences
  engine::SceneObject* follwSignImg = nullptr;
  engine::SceneObject* joystickObj = nullptr;
  engine::SceneObject* levelCompleteDialogue = nullptr;
  engine::SceneObject* endAnimsImg = nullptr;
  engine::SceneObject* playerControlCanvas = nullptr;
  engine::Camera* playerCamera = nullptr;
  engine::SceneObject* pausePanel = nullptr;
  engine::Slider* loadingbar = nullptr;  // 0..100
  engine::SceneObject* loading = nullptr;
  engine::SceneObject* earningTxt = nullptr;         // carries the earning's Label
  engine::SceneObject* levelCompleteClip = nullptr;  // the completion sound's object
  engine::SceneObject* backgroundMusic = nullptr;
  engine::SceneObject* soundEffects = nullptr;
  int32_t totalEarning = 0;  // the cash after the start's payment
  int32_t musicPrefs = 0;
  int32_t soundEffectsPrefs = 0;
  bool levelcomplete = false;  // the finish has begun

  TutorialGameScript() = default;
  TutorialGameScript(const TutorialGameScript&) = default;
  ~TutorialGameScript() override;

  void Awake() override;
  void Start() override;
  void Update() override;

  // Button handlers.
  void PauseButton();
  void ResumeButton();
  void MenuforPause();
  void mainMenu();
  void Restart();
  void Next();

  engine::FrameRoutine WaitLevelComplete();
  engine::FrameRoutine WaitMainMenu();  // "MainMenu", with the closing wait
  engine::FrameRoutine WaitRestart();   // "Tutorial"
  engine::FrameRoutine WaitforNext();   // "MainMenu"

 private:
  void finish();
  void payUnpaidEarning();
  void showEarning(int32_t earning);
  bool present(const void* ref, const char* name) { return refs_.present(*this, ref, name); }
  void switchRef(engine::SceneObject* o, bool on, const char* name) {
    refs_.switchRef(*this, o, on, name);
  }
  void clickSound();

  SceneReferences refs_;  // references left empty, logged once each
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<TutorialGameScript>& c);

}  // namespace missions
