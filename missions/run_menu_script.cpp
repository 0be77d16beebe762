/*
 * Fills the run menu's labels when the scene starts and leads from its buttons to the next scene.
 * PlayCourse checks the number its button passes before storing it and loading the run; a refused
 * one changes nothing and is logged.
 */
#include "missions/run_menu_script.h"

#include <charconv>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/ui.h"
#include "foundation/player_settings.h"

namespace missions {

void RunMenuScript::Start() {
  time().timeScale = 1.f;  // the run may have been left paused
  const int32_t vehicle = store().getInt("Vehicle");
  // The car on the turntable and in the run: the chosen one, or the first for a value outside.
  const size_t n = vehicleNames.size();
  // "Vehicle" counts from 1 and the list from 0, so 3 shows entry 2. The fallback 0 is no valid
  // entry of an empty list, hence the n > 0 test below.
  const size_t shown =
      vehicle >= 1 && static_cast<size_t>(vehicle) <= n ? static_cast<size_t>(vehicle) - 1 : 0;
  if (vehicleText)
    vehicleText->text =
        n > 0 ? vehicleNames[shown] : "Vehicle " + std::to_string(vehicle >= 1 ? vehicle : 1);
  if (cashText) cashText->text = "Cash " + std::to_string(foundation::cashBalance(store())) + "$";
}

void RunMenuScript::playClick() {
  // Without an AudioSource on this object the buttons still work, silently.
  if (auto* s = object().getComponent<engine::AudioSource>()) s->PlayOneShot(click);
}

void RunMenuScript::PlayCourse(const std::string& level) {
  int32_t n = 0;
  const char* end = level.data() + level.size();
  auto [p, ec] = std::from_chars(level.data(), end, n);
  // Comparing p with end refuses trailing characters, so "2x" does not start course 2.
  if (ec != std::errc() || p != end || n < 1 || n > courseCount) {
    engine().log().write("RunMenuScript: no course \"" + level + "\"");
    return;
  }
  playClick();
  store().setInt("Level", n);
  engine().loadScene("Game Play");
}

void RunMenuScript::GameMenuButton() {
  playClick();
  engine().loadScene("MainMenu");
}

void reflect(engine::ClassBuilder<RunMenuScript>& c) {
  c.field("vehicleText", &RunMenuScript::vehicleText)
      .field("vehicleNames", &RunMenuScript::vehicleNames)
      .field("cashText", &RunMenuScript::cashText)
      .field("courseCount", &RunMenuScript::courseCount)
      .field("click", &RunMenuScript::click)
      .handler("PlayCourse", &RunMenuScript::PlayCourse)
      .handler("GameMenuButton", &RunMenuScript::GameMenuButton);
}

}  // namespace missions
