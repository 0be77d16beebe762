// The mission's HUD in a real window under Xvfb, shot by a driver script at the widths of real
// phones (16:9, 19.5:9, 21:9): each element must be where its anchor puts it, the left group
// against the left edge, the right group against the right edge, the crosshair thin at the
// centre. Skipped without xvfb-run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/game_command.h"
#include "tests/platform/window_run.h"
#include "tests/platform/png_reader.h"

namespace {

namespace fs = std::filesystem;
using platform_test::DecodedPng;

struct Size {
  int width, height;
};

void PrintTo(const Size& s, std::ostream* os) {
  *os << s.width << "x" << s.height;
}

struct Rgb {
  int r = 0, g = 0, b = 0;
};

class HudShot : public ::testing::TestWithParam<Size> {
 protected:
  void SetUp() override {
    if (!platform_test::onPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    if (test_support::gameEmulated()) GTEST_SKIP() << "the window is not tried under the emulator";
    std::string tmpl = (fs::temp_directory_path() / "fps-hud-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  Rgb at(int x, int yFromBottom) const {
    int y = static_cast<int>(png_.height) - 1 - yFromBottom;
    x = std::clamp(x, 0, static_cast<int>(png_.width) - 1);
    y = std::clamp(y, 0, static_cast<int>(png_.height) - 1);
    size_t i = (static_cast<size_t>(y) * png_.width + static_cast<size_t>(x)) * 3;
    return {png_.pixels[i], png_.pixels[i + 1], png_.pixels[i + 2]};
  }
  // Some pixel of text (near white) inside the box, in pixels from the bottom left.
  bool textIn(float x0, float y0, float x1, float y1) const {
    for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y)
      for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x) {
        Rgb c = at(x, y);
        if (c.r > 225 && c.g > 225 && c.b > 225) return true;
      }
    return false;
  }

  fs::path dir_;
  DecodedPng png_;
};

TEST_P(HudShot, EveryElementSitsAtItsAnchoredPlace) {
  const Size s = GetParam();
  const fs::path shot = dir_ / "hud.png";
  std::ofstream(dir_ / "script.txt")
      << "set Level 2\nload GamePlay\nframes 5\nscreenshot " << shot.string() << "\nquit\n";
  std::string screen = "-screen 0 2560x1080x24";
  platform_test::Outcome r = platform_test::runBounded(
      {"xvfb-run", "-a", "-s", screen, FPS_GAME_BINARY, "--store", ":memory:", "--width",
       std::to_string(s.width), "--height", std::to_string(s.height), "--dt", "0.0166667",
       "--script", (dir_ / "script.txt").string()},
      dir_, std::chrono::seconds(240));
  ASSERT_FALSE(r.timedOut) << r.err;
  ASSERT_EQ(r.code, 0) << r.err;
  png_ = platform_test::decodePngFile(shot.string());
  ASSERT_TRUE(png_.ok) << png_.why << "\n" << r.err;
  ASSERT_EQ(png_.width, static_cast<uint32_t>(s.width));
  ASSERT_EQ(png_.height, static_cast<uint32_t>(s.height));

  const float W = static_cast<float>(s.width), H = static_cast<float>(s.height);
  const float frame = std::min(W, H * 16.f / 9.f);  // the 16:9 frame of each group
  const float right = W - frame;                    // where the right group's frame starts
  const float px = H / 720.f;                       // a pixel of the 720-high layout

  // Health: a full green bar at the top left, after the pause button (which the scene places
  // across the whole width).
  const float healthX = std::max(0.14f * frame, 0.12f * W + 0.015f * frame);
  Rgb health = at(static_cast<int>(healthX + 0.12f * frame), static_cast<int>(0.935f * H));
  EXPECT_GT(health.g, 150);
  EXPECT_GT(health.g, health.r + 40);
  EXPECT_GT(health.g, health.b + 40);
  EXPECT_TRUE(textIn(healthX + 0.255f * frame, 0.9f * H, healthX + 0.335f * frame, 0.97f * H))
      << "no health number";

  // Magazine and reserve at the top right, against the right edge.
  EXPECT_TRUE(textIn(right + 0.78f * frame, 0.81f * H, right + 0.98f * frame, 0.88f * H))
      << "no ammunition count";
  // The fire button's caption, low on the right.
  float fireW = 0.27f / (16.f / 9.f) * frame;
  EXPECT_TRUE(textIn(right + 0.82f * frame + fireW * 0.25f, 0.22f * H,
                     right + 0.82f * frame + fireW * 0.75f, 0.33f * H))
      << "no fire button";

  // A thin crosshair: its left stroke is bright, but just above it the view shows through.
  int cx = static_cast<int>(W / 2), cy = static_cast<int>(H / 2);
  int strokeX = cx - static_cast<int>(13.f * px);
  Rgb stroke = at(strokeX, cy);
  EXPECT_GT(stroke.r, 200);
  Rgb above = at(strokeX, cy + static_cast<int>(5.f * px));
  EXPECT_FALSE(above.r > 200 && above.g > 200 && above.b > 200) << "the crosshair is a box";
}

INSTANTIATE_TEST_SUITE_P(Phones, HudShot,
                         ::testing::Values(Size{1280, 720}, Size{2340, 1080}, Size{2560, 1080}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
