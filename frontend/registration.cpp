/*
 * Adds this folder's script classes to the reflection registry, under names equal to the class
 * names.
 */
#include "frontend/registration.h"

#include <mutex>

#include "engine/reflection.h"
#include "frontend/level_selection.h"
#include "frontend/main_menu_script.h"
#include "frontend/mode_selection_script.h"
#include "frontend/settings_screen.h"
#include "frontend/splash_controller.h"

namespace frontend {

void registerFrontendTypes() {
  static std::once_flag once;
  // A repeated call adds nothing, and a call made during the first one waits for it to finish, so
  // the types are there on return.
  std::call_once(once, [] {
    engine::Registry& r = engine::Registry::get();
    r.add<SplashController>("SplashController");
    r.add<MainMenuScript>("MainMenuScript");
    r.add<SettingsScreen>("SettingsScreen");
    r.add<ModeSelectionScript>("ModeSelectionScript");
    r.add<LevelSelection1>("LevelSelection1");
    r.add<LevelSelection2>("LevelSelection2");
    r.add<LevelSelection3>("LevelSelection3");
    r.add<RunLevelSelection>("RunLevelSelection");
  });
}

}  // namespace frontend
