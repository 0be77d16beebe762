#include "frontend/registration.h"

#include <mutex>
#include <string>

#include "engine/reflection.h"
#include "engine/ui.h"
#include "frontend/level_selection.h"
#include "frontend/main_menu_script.h"
#include "frontend/mode_selection_script.h"
#include "frontend/settings_screen.h"
#include "frontend/splash_controller.h"

namespace frontend {

namespace {

// A field of the shared base as a member of the screen's own class, for its registration.
template <class T, class M>
M T::*member(M LevelSelection::*m) {
  return m;
}

// One registration for the three level screens: the same fields and handlers, the own pair
// numbered after the screen and Back's pair under the names of the screen it opens.
template <class T>
void addLevelSelection(engine::Registry& r, const std::string& name, const std::string& number,
                       const std::string& backTo) {
  r.add<T>(name)
      .field("levelButton", member<T>(&LevelSelection::levelButton))
      .field("backButton", member<T>(&LevelSelection::backButton))
      .field("loading", member<T>(&LevelSelection::loading))
      .field("loadingbar", member<T>(&LevelSelection::loadingbar))
      .field("levelNum", member<T>(&LevelSelection::levelNum))
      .field("unlockLevelNum", member<T>(&LevelSelection::unlockLevelNum))
      .field("lockDialog", member<T>(&LevelSelection::lockDialog))
      .field("lockDialogOkButton", member<T>(&LevelSelection::lockDialogOkButton))
      .field("levelSelectionPanel" + number, member<T>(&LevelSelection::ownPanel))
      .field("levelSelectionScript" + number, member<T>(&LevelSelection::ownScript))
      .field(backTo + "Panel", member<T>(&LevelSelection::backPanel))
      .field(backTo + "Script", member<T>(&LevelSelection::backScript))
      .handler("LoadLevel", &T::LoadLevel)
      .handler("Selectlevel", &T::Selectlevel)
      .handler("NextButtonFunction", &T::NextButtonFunction)
      .handler("OkButtonClick", &T::OkButtonClick)
      .handler("BackButton", &T::BackButton)
      .handler("Unlocklevelbutton", &T::Unlocklevelbutton);
}

}  // namespace

void registerFrontendTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::Registry& r = engine::Registry::get();
    r.add<SplashController>("SplashController")
        .field("loadingbar", &SplashController::loadingbar)
        .handler("LoadSplash", &SplashController::LoadSplash);
    r.add<MainMenuScript>("MainMenuScript")
        .field("MainMenuPanel", &MainMenuScript::MainMenuPanel)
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
    r.add<SettingsScreen>("SettingsScreen")
        .field("settingsPanel", &SettingsScreen::settingsPanel)
        .field("settingsDialogue", &SettingsScreen::settingsDialogue)
        .field("layoutPanel", &SettingsScreen::layoutPanel)
        .field("valueTexts", &SettingsScreen::valueTexts)
        .field("generalRows", &SettingsScreen::generalRows)
        .field("aimRows", &SettingsScreen::aimRows)
        .field("pageCaption", &SettingsScreen::pageCaption)
        .handler("PageButton", &SettingsScreen::PageButton)
        .handler("OpenButton", &SettingsScreen::OpenButton)
        .handler("BackButton", &SettingsScreen::BackButton)
        .handler("Step", &SettingsScreen::Step)
        .handler("LayoutButton", &SettingsScreen::LayoutButton)
        .handler("LayoutDoneButton", &SettingsScreen::LayoutDoneButton)
        .handler("ResetLayoutButton", &SettingsScreen::ResetLayoutButton);
    r.add<ModeSelectionScript>("ModeSelectionScript")
        .field("mode1LevelsPanel", &ModeSelectionScript::mode1LevelsPanel)
        .field("mode2LevelsPanel", &ModeSelectionScript::mode2LevelsPanel)
        .field("mode3LevelsPanel", &ModeSelectionScript::mode3LevelsPanel)
        .field("modeSelectionScript", &ModeSelectionScript::modeSelectionScript)
        .field("modeSelectionPanel", &ModeSelectionScript::modeSelectionPanel)
        .field("weaponSelectionScript", &ModeSelectionScript::weaponSelectionScript)
        .field("weaponSelectionPanel", &ModeSelectionScript::weaponSelectionPanel)
        .field("mode1Script", &ModeSelectionScript::mode1Script)
        .field("mode2Script", &ModeSelectionScript::mode2Script)
        .field("mode3Script", &ModeSelectionScript::mode3Script)
        .field("loading", &ModeSelectionScript::loading)
        .field("wCam", &ModeSelectionScript::wCam)
        .field("mCam", &ModeSelectionScript::mCam)
        .field("backButton", &ModeSelectionScript::backButton)
        .handler("Mode1Button", &ModeSelectionScript::Mode1Button)
        .handler("Mode2Button", &ModeSelectionScript::Mode2Button)
        .handler("Mode3Button", &ModeSelectionScript::Mode3Button)
        .handler("BackButtonFun", &ModeSelectionScript::BackButtonFun);
    addLevelSelection<LevelSelection1>(r, "LevelSelection1", "1", "weaponSelection");
    addLevelSelection<LevelSelection2>(r, "LevelSelection2", "2", "modeSelection");
    addLevelSelection<LevelSelection3>(r, "LevelSelection3", "3", "modeSelection");
    addLevelSelection<RunLevelSelection>(r, "RunLevelSelection", "Run", "vehicleSelection");
  });
}

}  // namespace frontend
