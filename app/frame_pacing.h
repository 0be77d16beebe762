// What the player's settings ask of the window's frames: the shortest a frame may take (the
// frame-rate cap) and the share of the screen's pixels the world is drawn at (the render scale).
#pragma once

#include <chrono>

namespace engine {
class SaveStore;
}

namespace app {

struct FramePacing {
  std::chrono::microseconds shortestFrame{0};
  float renderScale = 1.f;

  static FramePacing of(const engine::SaveStore& store);
};

// The window's simulation steps. Scripts, routines and physics advance in steps of one fixed
// length of game time, the same steps headless; a drawn frame runs as many as the wall clock has
// run since the last (none or several), the rest carried to the next frame. So the frame cap
// and a slow frame change how many steps a frame runs, never what a step does.
class SimulationSteps {
 public:
  // After a stall (the clock is cut to 0.1 s a frame) a frame catches up this many steps at
  // most; the time beyond is dropped rather than run in a burst.
  static constexpr int kMostAFrame = 8;

  explicit SimulationSteps(double step) : step_(step > 0 ? step : 1.0 / 60.0) {}
  double step() const { return step_; }
  // Adds a frame's wall-clock seconds; returns how many steps to run now.
  int take(double wallSeconds);

 private:
  double step_;
  double pending_ = 0;
};

}  // namespace app
