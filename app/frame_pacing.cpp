#include "app/frame_pacing.h"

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

}  // namespace app
