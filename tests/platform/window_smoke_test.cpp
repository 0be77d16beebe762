// The real binary in a real window: under Xvfb (a software OpenGL ES) it must draw frames and
// write a screenshot of the right size that is not one flat colour. Skipped without xvfb-run.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "tests/platform/png_reader.h"
#include "tests/support/run_game.h"

namespace {

class WindowSmoke : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!test_support::onPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    ASSERT_FALSE(dir_.path().empty()) << "no temporary folder";
  }
  test_support::TempDir dir_;
};

TEST_P(WindowSmoke, DrawsFramesAndWritesTheScreenshot) {
  std::string shot = (dir_.path() / "out.png").string();
  // SDL unloads the X and EGL libraries at its end, and the leak checker can then no longer tell
  // their allocations from ours (nor be told to skip them); the unit tests check our own.
  test_support::Run r = test_support::runProgram(
      {"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", FPS_GAME_BINARY, "--store", ":memory:",
       "--scene", GetParam(), "--frames", "30", "--screenshot", shot},
      dir_.path(), std::chrono::seconds(240),
      {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"});
  const std::string output = r.out + r.err;
  ASSERT_FALSE(r.timedOut) << "the window run did not end within 240 s\n" << output;
  ASSERT_EQ(r.code, 0) << output;
  // No fallback to the headless runner: the window really opened.
  EXPECT_EQ(output.find("headless runner"), std::string::npos) << output;

  platform_test::DecodedPng png = platform_test::decodePngFile(shot);
  ASSERT_TRUE(png.ok) << png.why << "\n" << output;
  EXPECT_EQ(png.width, 1280u);
  EXPECT_EQ(png.height, 720u);
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 2 < png.pixels.size() && colours.size() < 16; i += 3 * 97)
    colours.insert(png.pixels[i] << 16 | png.pixels[i + 1] << 8 | png.pixels[i + 2]);
  EXPECT_GE(colours.size(), 3u) << "the screenshot is (nearly) one flat colour";
}

// The splash (widgets only) and a mission (the 3D world under the widgets).
INSTANTIATE_TEST_SUITE_P(Scenes, WindowSmoke, ::testing::Values("Splash", "GamePlay"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
