// The driver's finger: a drag across the screen through the window's own pointer path (the
// InputRouter), so what it turns or presses is what a player's drag would.
#include <SDL.h>

#include <cmath>
#include <string>

#include "app/driver.h"
#include "app/driver_text.h"
#include "engine/engine.h"
#include "platform/input.h"

namespace app {

namespace {

SDL_Event mouseButton(bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event mouseMotion(int x, int y, int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  return e;
}

// "drag X0 Y0 X1 Y1 [FRAMES]": fractions of the screen from its bottom-left corner, as widget
// rectangles are given. Down at the first point, one step towards the second each frame for
// FRAMES frames (default 10), up at the second; the same two points are a tap.
std::string dragCommand(Driver& d, const std::string& rest) {
  const std::string usage = "drag needs X0 Y0 X1 Y1 [FRAMES] (fractions of the screen, 0..1)";
  double v[4];
  std::string_view left = trim(rest);
  for (double& n : v) {
    Split s = splitWord(left);
    std::optional<double> parsed = parseNumber(s.word);
    if (!parsed || !(*parsed >= 0 && *parsed <= 1)) return Driver::error(usage);
    n = *parsed;
    left = s.rest;
  }
  int frames = 10;
  if (!trim(left).empty()) {
    std::optional<int32_t> f = parseInt32(left);
    if (!f || *f < 1 || *f > 600) return Driver::error("drag takes 1 to 600 frames");
    frames = *f;
  }
  engine::Engine& e = d.engine();
  if (!e.scene()) return Driver::error("no scene loaded");
  const int w = e.screen().width, h = e.screen().height;
  if (w <= 0 || h <= 0) return Driver::error("the screen has no size");

  platform::InputRouter router(e);
  router.setGeometry({w, h}, {w, h});
  // Window points count from the top.
  auto point = [&](double fx, double fy) {
    return glm::ivec2(static_cast<int>(std::lround(fx * w)),
                      static_cast<int>(std::lround((1.0 - fy) * h)));
  };
  glm::ivec2 at = point(v[0], v[1]);
  router.handle(mouseButton(true, at.x, at.y));
  for (int i = 1; i <= frames; ++i) {
    const double t = static_cast<double>(i) / frames;
    const glm::ivec2 next = point(v[0] + (v[2] - v[0]) * t, v[1] + (v[3] - v[1]) * t);
    // A mouse that stays put sends no motion: FRAMES frames at one point are a held tap.
    if (next != at) router.handle(mouseMotion(next.x, next.y, next.x - at.x, next.y - at.y));
    at = next;
    e.step();
  }
  router.handle(mouseButton(false, at.x, at.y));
  return "ok";
}

}  // namespace

void registerPointerCommands(Driver& driver) {
  driver.addCommand("drag", dragCommand);
}

}  // namespace app
