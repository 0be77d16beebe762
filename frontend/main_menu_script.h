// The main menu: Play (on to the armoury), the settings dialog with the music and sound-effect
// switches, the tutorial, the store links and the exit dialog that the held back key opens.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/reflection_fwd.h"
#include "foundation/menu_screen.h"

namespace engine {
class Button;
class SceneObject;
class Slider;
struct Sprite;
}  // namespace engine

namespace frontend {

class MainMenuScript : public foundation::MenuScreen {
 public:
  engine::SceneObject* MainMenuPanel = nullptr;
  engine::SceneObject* WeaponSelectionPanel = nullptr;
  engine::SceneObject* MMenuScript = nullptr;
  engine::SceneObject* WeaponSelectionScript = nullptr;
  engine::SceneObject* Loading = nullptr;
  engine::Slider* loadingbar = nullptr;
  engine::SceneObject* ExitDialogue = nullptr;
  engine::SceneObject* backgroundMusic = nullptr;
  engine::SceneObject* soundEffects = nullptr;
  engine::SceneObject* settingsDialogue = nullptr;
  // The settings screen: while it covers the menu, the menu is not the shown screen, and the
  // back key is the screen's own (its Back).
  engine::SceneObject* settingsPanel = nullptr;
  int32_t isMusicOn = 0;  // the "Music" value: 0 on, 1 off
  int32_t tutorialPrefs = 0;
  engine::Button* musicBtn = nullptr;
  int32_t isSoundEffectsOn = 0;  // the "SoundEffects" value: 0 on, 1 off
  engine::Button* soundEffectsBtn = nullptr;
  std::vector<const engine::Sprite*> musicSprites;         // [0] on, [1] off
  std::vector<const engine::Sprite*> soundEffectsSprites;  // [0] on, [1] off
  engine::SceneObject* VehicleSelectionPanel = nullptr;    // the garage's pair
  engine::SceneObject* VehicleSelectionScript = nullptr;

  MainMenuScript() = default;
  MainMenuScript(const MainMenuScript&) = default;

  void Start() override;
  void Update() override;

  // Button handlers.
  void PlayButton();
  void YesButton();
  void NoButton();
  void SettingsButton();
  void SettingsCloseButton();
  void MusicController();
  void SoundEffectsController();
  void RateUsButton();
  void MoreAppsButton();
  void TutorialButton();
  void GarageButton();

  engine::FrameRoutine WaitForPlay();
  engine::FrameRoutine WaitForGarage();
  engine::FrameRoutine WaitforTutorial();

 private:
  // Shows a switch's state: sprite [0] and its object on for 0, sprite [1] and off otherwise.
  void showSwitch(int32_t value, engine::Button* button,
                  const std::vector<const engine::Sprite*>& sprites, engine::SceneObject* target,
                  const char* buttonName, const char* targetName);

  // A short wait in real time, then `panel` and `script` shown and the main menu hidden.
  engine::FrameRoutine openFromMenu(engine::SceneObject* panel, engine::SceneObject* script);

  bool tutorialLoading_ = false;
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<MainMenuScript>& c);

}  // namespace frontend
