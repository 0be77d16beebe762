#include "app/frame_pacing.h"

#include <algorithm>
#include <cmath>

#include "foundation/player_settings.h"

namespace app {

namespace {
// Unlimited still rests a little between frames, so that an idle menu does not spin a core.
constexpr int kMostFramesASecond = 240;
}  // namespace

FramePacing FramePacing::of(const engine::SaveStore& store) {
  foundation::PlayerSettings s = foundation::PlayerSettings::read(store);
  FramePacing p;
  int fps = s.frameCap > 0 ? s.frameCap : kMostFramesASecond;
  p.shortestFrame = std::chrono::microseconds(1000000 / fps);
  p.renderScale = static_cast<float>(s.renderScale) / 100.f;
  return p;
}

int SimulationSteps::take(double wallSeconds) {
  if (wallSeconds > 0) pending_ += wallSeconds;  // negative or NaN: no time passed
  // A hair under a whole step is that step: the wall clock's 1/60 s is one step, not none.
  const double whole = std::floor(pending_ / step_ + 1e-6);
  const int steps = static_cast<int>(std::min(whole, static_cast<double>(kMostAFrame)));
  pending_ = std::max(0.0, pending_ - static_cast<double>(steps) * step_);
  if (steps == kMostAFrame) pending_ = 0;
  return steps;
}

}  // namespace app
