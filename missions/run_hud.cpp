/*
 * Refreshes two labels each frame: the course number once the run has one, and the speed of the
 * car.
 */
#include "missions/run_hud.h"

#include <cmath>
#include <string>

#include "engine/physics_vehicle.h"
#include "engine/reflection.h"
#include "engine/ui.h"
#include "missions/car_drive_script.h"
#include "missions/game_play_script.h"

namespace missions {

void RunHud::Update() {
  if (courseText && gamePlay && gamePlay->levelPlayed > 0)
    courseText->text = "Course " + std::to_string(gamePlay->levelPlayed);
  if (!speedText) return;
  const CarDriveScript* drive = CarDriveScript::instance;
  // The factor 3.6 turns metres per second into km/h, 20 into 72. Reversing reads as positive.
  float speed = drive && &drive->scene() == &scene() && drive->vehicle
                    ? std::abs(drive->vehicle->forwardSpeed()) * 3.6f
                    : 0.f;
  // fmin also gives 999 for a NaN, so lround gets a finite number.
  speedText->text = std::to_string(static_cast<int>(std::lround(std::fmin(speed, 999.f)))) + " km/h";
}

void reflect(engine::ClassBuilder<RunHud>& c) {
  c.field("gamePlay", &RunHud::gamePlay)
      .field("courseText", &RunHud::courseText)
      .field("speedText", &RunHud::speedText);
}

}  // namespace missions
