/*
 * Drives the main menu: its two sound switches, its dialogs and the ways out to other screens.
 * Start reads the switches from the store and shows them; after that the fields are what a press
 * is decided from, and the store is written to match. Handlers that leave the menu start a
 * routine, and the tutorial's sets a flag that also keeps Escape from opening the exit dialog over
 * the load.
 */
#include "frontend/main_menu_script.h"

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/ui.h"
#include "foundation/loading_routine.h"
#include "foundation/screen_pair.h"
#include "frontend/store_links.h"

namespace frontend {

void MainMenuScript::Start() {
  tutorialPrefs = store().getInt("Tutorial");
  time().timeScale = 1.f;  // the menu's scaled waits must elapse, whatever the last scene left
  // Despite the name, 0 means the music is on and any other value that it is off, as showSwitch
  // applies it; the sound effects follow the same rule.
  isMusicOn = store().getInt("Music");
  isSoundEffectsOn = store().getInt("SoundEffects");
  showSwitch(isMusicOn, musicBtn, musicSprites, backgroundMusic, "musicBtn", "backgroundMusic");
  showSwitch(isSoundEffectsOn, soundEffectsBtn, soundEffectsSprites, soundEffects,
             "soundEffectsBtn", "soundEffects");
}

void MainMenuScript::Update() {
  // Held, not pressed: the dialog comes back every frame while the key is down. Not while the
  // tutorial loads behind the overlay, nor while the settings screen covers the menu.
  bool settingsShown = settingsPanel && settingsPanel->activeInHierarchy();
  // activeInHierarchy takes the parents into account, so a settings panel under a switched-off
  // object does not block the key. Without a settings panel the key works as well.
  if (engine().input().getKey(engine::Key::Escape) && !tutorialLoading_ && !settingsShown)
    switchRef(ExitDialogue, true, "ExitDialogue");
}

// Makes the button's picture and the sound object agree with a switch value. It changes neither
// the field nor the store; the callers do that.
void MainMenuScript::showSwitch(int32_t value, engine::Button* button,
                                const std::vector<const engine::Sprite*>& sprites,
                                engine::SceneObject* target, const char* buttonName,
                                const char* targetName) {
  // Folds every non-zero value into 1, so a stored 5 still picks the second sprite.
  const size_t which = value != 0 ? 1 : 0;
  if (present(button, buttonName)) {
    // When the list is too short the button keeps the sprite it had, and the gap goes through
    // present under a name of its own.
    if (which < sprites.size())
      button->sprite = sprites[which];
    else
      present(nullptr, "sprite for the switch's state");
  }
  // Stands outside the button check, so the sound follows the switch even if the button is
  // missing. The value is inverted here: 0 switches the object on.
  switchRef(target, value == 0, targetName);
}

void MainMenuScript::PlayButton() {
  clickSound();
  StartRoutine(WaitForPlay());
}

// Hands on the routine made by openFromMenu. The two pointers are copied into it at the press, so
// changing the fields during the wait has no effect on it.
engine::FrameRoutine MainMenuScript::WaitForPlay() {
  return openFromMenu(WeaponSelectionPanel, WeaponSelectionScript);
}

void MainMenuScript::GarageButton() {
  clickSound();
  StartRoutine(WaitForGarage());
}

// The garage opens as the armoury does, from the same menu.
engine::FrameRoutine MainMenuScript::WaitForGarage() {
  return openFromMenu(VehicleSelectionPanel, VehicleSelectionScript);
}

engine::FrameRoutine MainMenuScript::openFromMenu(engine::SceneObject* panel,
                                                  engine::SceneObject* script) {
  // Real time, so the half second passes whatever the time scale is.
  co_await engine::WaitRealSeconds{0.5};
  // The new screen comes on before the menu goes off, and nothing waits after that: hiding the
  // menu switches off its script object, and a routine of it would not be resumed.
  foundation::ShowScreen(panel, script);
  foundation::HideScreen(MainMenuPanel, MMenuScript);
}

void MainMenuScript::YesButton() {
  engine().app().quit();
}

void MainMenuScript::NoButton() {
  clickSound();
  switchRef(ExitDialogue, false, "ExitDialogue");
}

void MainMenuScript::SettingsButton() {
  clickSound();
  switchRef(settingsDialogue, true, "settingsDialogue");
}

void MainMenuScript::SettingsCloseButton() {
  clickSound();
  switchRef(settingsDialogue, false, "settingsDialogue");
}

void MainMenuScript::MusicController() {
  // Decided from the field, not the store; the key is written on every press.
  const int32_t next = isMusicOn != 0 ? 0 : 1;
  // With the field at 0 the music is playing; the press makes `next` 1, which switches the music
  // object off, shows sprite 1 and stores 1. The next press brings back 0.
  showSwitch(next, musicBtn, musicSprites, backgroundMusic, "musicBtn", "backgroundMusic");
  isMusicOn = next;
  store().setInt("Music", next);
}

void MainMenuScript::SoundEffectsController() {
  // The same flip as for the music, with a field and key of its own, so the two switches never
  // affect each other.
  const int32_t next = isSoundEffectsOn != 0 ? 0 : 1;
  showSwitch(next, soundEffectsBtn, soundEffectsSprites, soundEffects, "soundEffectsBtn",
             "soundEffects");
  isSoundEffectsOn = next;
  store().setInt("SoundEffects", next);
}

void MainMenuScript::RateUsButton() {
  clickSound();
  const std::string& id = engine().app().identifier;
  // The identifier is joined to the link as it stands, with no escaping, so it is checked first; a
  // stray space or & would lead to a different address.
  if (!isValidApplicationIdentifier(id)) {
    engine().log().write("Rate us: the application identifier \"" + id +
                         "\" is not a valid identifier (letters, digits, underscores, dots); "
                         "no link is opened");
    return;
  }
  engine().app().openURL(kRateLinkPrefix + id);
}

void MainMenuScript::MoreAppsButton() {
  clickSound();
  engine().app().openURL(developerPage());
}

void MainMenuScript::TutorialButton() {
  if (tutorialLoading_) return;  // one load, however often the button is pressed
  clickSound();
  StartRoutine(WaitforTutorial());
}

// The menu's script object stays on while the tutorial loads: switched off, it would no longer
// be resumed, and the bar would be written once at most and the overlay never shown.
engine::FrameRoutine MainMenuScript::WaitforTutorial() {
  // This is a plain function returning a routine, so these lines run during the press, before
  // StartRoutine is entered. The flag is therefore up in time to stop a second press or Escape in
  // the same frame.
  tutorialLoading_ = true;
  switchRef(MainMenuPanel, false, "MainMenuPanel");
  switchRef(Loading, true, "Loading");
  // The routine receives the address of the loadingbar field, not its value, so this script object
  // has to stay alive while the scene loads.
  return foundation::LoadingRoutine(engine(), "Tutorial", &loadingbar,
                                    foundation::LoadingVariant::Plain);
}

// The strings are the names that lookups go by; a member may be renamed in C++ as long as its
// string stays. The routines are not registered, as they are reached only through their button
// handlers, which guard and announce them.
void reflect(engine::ClassBuilder<MainMenuScript>& c) {
  c.field("MainMenuPanel", &MainMenuScript::MainMenuPanel)
      .field("WeaponSelectionPanel", &MainMenuScript::WeaponSelectionPanel)
      .field("MMenuScript", &MainMenuScript::MMenuScript)
      .field("WeaponSelectionScript", &MainMenuScript::WeaponSelectionScript)
      .field("Loading", &MainMenuScript::Loading)
      .field("loadingbar", &MainMenuScript::loadingbar)
      .field("ExitDialogue", &MainMenuScript::ExitDialogue)
      .field("backgroundMusic", &MainMenuScript::backgroundMusic)
      .field("soundEffects", &MainMenuScript::soundEffects)
      .field("settingsDialogue", &MainMenuScript::settingsDialogue)
      .field("settingsPanel", &MainMenuScript::settingsPanel)
      .field("isMusicOn", &MainMenuScript::isMusicOn)
      .field("tutorialPrefs", &MainMenuScript::tutorialPrefs)
      .field("musicBtn", &MainMenuScript::musicBtn)
      .field("isSoundEffectsOn", &MainMenuScript::isSoundEffectsOn)
      .field("soundEffectsBtn", &MainMenuScript::soundEffectsBtn)
      .field("musicSprites", &MainMenuScript::musicSprites)
      .field("soundEffectsSprites", &MainMenuScript::soundEffectsSprites)
      .handler("PlayButton", &MainMenuScript::PlayButton)
      .handler("YesButton", &MainMenuScript::YesButton)
      .handler("NoButton", &MainMenuScript::NoButton)
      .handler("SettingsButton", &MainMenuScript::SettingsButton)
      .handler("SettingsCloseButton", &MainMenuScript::SettingsCloseButton)
      .handler("MusicController", &MainMenuScript::MusicController)
      .handler("SoundEffectsController", &MainMenuScript::SoundEffectsController)
      .handler("RateUsButton", &MainMenuScript::RateUsButton)
      .handler("MoreAppsButton", &MainMenuScript::MoreAppsButton)
      .field("VehicleSelectionPanel", &MainMenuScript::VehicleSelectionPanel)
      .field("VehicleSelectionScript", &MainMenuScript::VehicleSelectionScript)
      .handler("TutorialButton", &MainMenuScript::TutorialButton)
      .handler("GarageButton", &MainMenuScript::GarageButton);
}

}  // namespace frontend
