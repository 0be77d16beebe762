// The vehicle run's driver commands ("car state", "car drive"). Driving goes through the car's own
// drive script and Bullet's vehicle, as the keys and pedals do, so a script drives a course
// through the real physics.
#include <cmath>
#include <string>

#include "app/driver.h"
#include "app/driver_text.h"
#include "engine/engine.h"
#include "engine/of_scene.h"
#include "engine/physics_vehicle.h"
#include "maths/portable_math.h"
#include "missions/car_drive_script.h"
#include "missions/game_play_script.h"
#include "missions/run_ghost.h"

namespace app {

namespace {

using missions::CarDriveScript;
using missions::GamePlayScript;

// One decimal, the same on every run: 12.3, -0.5, 0.
std::string tenths(float v) {
  float r = std::round(v * 10.f) / 10.f;
  return formatFloat(r == 0.f ? 0.f : r);
}

// The way the car points across the ground, in degrees from -180 to 180: 0 along +Z, 90 along +X
// (as `fps pos`).
float headingOf(const engine::Transform& t) {
  glm::vec3 f = t.forward();
  if (f.x * f.x + f.z * f.z < 1e-8f) return 0.f;
  return glm::degrees(maths::atan2(f.x, f.z));
}

std::string stateCommand(Driver& d, const std::string& rest) {
  if (!trim(rest).empty()) return Driver::error("car state takes no argument");
  GamePlayScript* run = engine::ofScene<GamePlayScript>(d.engine().scene());
  if (!run) return Driver::error("no vehicle run in the scene");
  if (!run->target) return Driver::error("the run has no vehicle");
  CarDriveScript* drive = engine::ofScene<CarDriveScript>(d.engine().scene());
  float speed = drive && drive->vehicle ? drive->vehicle->forwardSpeed() : 0.f;
  glm::vec3 p = run->target->transform.position();
  return "speed " + tenths(speed) + " position " + tenths(p.x) + " " + tenths(p.y) + " " +
         tenths(p.z) + " time " + tenths(run->mytime) + " heading " +
         tenths(headingOf(run->target->transform));
}

std::string driveCommand(Driver& d, const std::string& rest) {
  Split s = splitWord(trim(rest));
  std::optional<double> throttle = parseNumber(s.word);
  std::optional<double> steer = parseNumber(s.rest);
  if (!throttle || !steer || std::abs(*throttle) > 1 || std::abs(*steer) > 1)
    return Driver::error("car drive needs THROTTLE STEER, each from -1 to 1");
  CarDriveScript* drive = engine::ofScene<CarDriveScript>(d.engine().scene());
  if (!drive) return Driver::error("no vehicle to drive in the scene");
  drive->heldThrottle = static_cast<float>(*throttle);
  drive->heldSteer = static_cast<float>(*steer);
  return "ok";
}

std::string ghostCommand(Driver& d, const std::string& rest) {
  if (!trim(rest).empty()) return Driver::error("car ghost takes no argument");
  missions::RunGhost* ghost = engine::ofScene<missions::RunGhost>(d.engine().scene());
  if (!ghost) return Driver::error("no vehicle run in the scene");
  const engine::SceneObject* car = ghost->shownCar();
  if (!car || !ghost->best()) return "none";
  glm::vec3 p = car->transform.position();
  return "position " + tenths(p.x) + " " + tenths(p.y) + " " + tenths(p.z) + " heading " +
         tenths(headingOf(car->transform)) + " time " + tenths(ghost->best()->time) + " vehicle " +
         std::to_string(ghost->best()->vehicle);
}

}  // namespace

void registerCarCommands(Driver& driver) {
  driver.addCommand("car state", stateCommand);
  driver.addCommand("car ghost", ghostCommand);
  driver.addCommand("car drive", driveCommand);
}

}  // namespace app
