/*
 * Writes a pedal's fixed values into the active drive script on press and takes them back on
 * release or disable.
 */
#include "missions/drive_pedal.h"

#include "engine/reflection.h"
#include "missions/car_drive_script.h"

namespace missions {

namespace {
CarDriveScript* driveOf(const engine::Scene& scene) {
  CarDriveScript* d = CarDriveScript::instance;
  // A drive script living in another scene counts as none, so a press here leaves it alone.
  return d && &d->scene() == &scene ? d : nullptr;
}
}  // namespace

void DrivePedal::OnPointerDown(const engine::PointerEvent&) {
  CarDriveScript* d = driveOf(scene());
  if (!d) return;
  held_ = true;
  if (throttle != 0.f) d->pedalThrottle = throttle;
  if (steer != 0.f) d->pedalSteer = steer;
}

void DrivePedal::OnPointerUp(const engine::PointerEvent&) {
  release();
}

void DrivePedal::OnDisable() {
  release();
}

void DrivePedal::release() {
  // Pointer-up and disable both end here; without this check the second could zero an equal value
  // set by another pedal.
  if (!held_) return;
  held_ = false;
  CarDriveScript* d = driveOf(scene());
  if (!d) return;
  // Only what this pedal set: another finger may be holding the other pedal.
  if (throttle != 0.f && d->pedalThrottle == throttle) d->pedalThrottle = 0.f;
  if (steer != 0.f && d->pedalSteer == steer) d->pedalSteer = 0.f;
}

void reflect(engine::ClassBuilder<DrivePedal>& c) {
  c.field("throttle", &DrivePedal::throttle).field("steer", &DrivePedal::steer);
}

}  // namespace missions
