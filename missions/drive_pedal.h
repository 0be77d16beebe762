// An on-screen pedal or steering button of the vehicle run: while a finger (or the mouse) holds
// it down it gives the driven car its `throttle` and `steer`; lifting the finger, or the controls
// being switched off, lets go.
#pragma once

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"

namespace missions {

class DrivePedal : public engine::SceneScript {
 public:
  float throttle = 0.f;  // -1..1; 0 leaves the throttle alone
  float steer = 0.f;     // -1..1; 0 leaves the steering alone

  void OnPointerDown(const engine::PointerEvent& e) override;
  void OnPointerUp(const engine::PointerEvent& e) override;
  void OnDisable() override;
  bool held() const { return held_; }

 private:
  void release();
  bool held_ = false;
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<DrivePedal>& c);

}  // namespace missions
