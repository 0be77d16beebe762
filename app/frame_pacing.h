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

}  // namespace app
