// The real binary in a real window: under Xvfb (a software OpenGL ES) it must draw frames and
// write a screenshot of the right size that is not one flat colour. Skipped without xvfb-run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

#include "tests/platform/png_reader.h"
#include "tests/platform/window_run.h"
#include "tests/support/game_command.h"

namespace {

using platform_test::onPath;
using platform_test::Outcome;
using platform_test::runBounded;
namespace fs = std::filesystem;

class WindowSmoke : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!onPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    if (test_support::gameEmulated())
      GTEST_SKIP() << "the window needs a display and a GL driver of the game's own CPU; "
                      "the emulated run covers the headless suite only";
    std::string tmpl = (fs::temp_directory_path() / "fps-window-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

TEST_P(WindowSmoke, DrawsFramesAndWritesTheScreenshot) {
  std::string shot = (dir_ / "out.png").string();
  Outcome r =
      runBounded({"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", FPS_GAME_BINARY, "--store",
                  ":memory:", "--scene", GetParam(), "--frames", "30", "--screenshot", shot},
                 dir_, std::chrono::seconds(240));
  ASSERT_FALSE(r.timedOut) << "the window run did not end within 240 s\n" << r.err;
  ASSERT_EQ(r.code, 0) << r.err;
  // No fallback to the headless runner: the window really opened.
  EXPECT_EQ(r.err.find("headless runner"), std::string::npos) << r.err;

  platform_test::DecodedPng png = platform_test::decodePngFile(shot);
  ASSERT_TRUE(png.ok) << png.why << "\n" << r.err;
  EXPECT_EQ(png.width, 1280u);
  EXPECT_EQ(png.height, 720u);
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 2 < png.pixels.size() && colours.size() < 16; i += 3 * 97)
    colours.insert(png.pixels[i] << 16 | png.pixels[i + 1] << 8 | png.pixels[i + 2]);
  EXPECT_GE(colours.size(), 3u) << "the screenshot is (nearly) one flat colour";
}

// The driver's `context lose` in the game's own window loop: the context is destroyed and made
// again mid-mission, and the frame after it is the frame before.
TEST_F(WindowSmoke, AMissionDrawsTheSameFrameAfterItsContextIsMadeAgain) {
  const std::string before = (dir_ / "before.png").string(), after = (dir_ / "after.png").string();
  const std::string script = (dir_ / "lose.txt").string();
  std::ofstream(script) << "set Level 1\nload GamePlay\nframes 20\nscreenshot " << before
                        << "\ncontext lose\nscreenshot " << after << "\nframes 3\n";
  Outcome r = runBounded({"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", FPS_GAME_BINARY,
                          "--store", ":memory:", "--dt", "0.0166667", "--script", script},
                         dir_, std::chrono::seconds(240));
  ASSERT_FALSE(r.timedOut) << r.err;
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("error"), std::string::npos) << r.err;
  platform_test::DecodedPng a = platform_test::decodePngFile(before);
  platform_test::DecodedPng b = platform_test::decodePngFile(after);
  ASSERT_TRUE(a.ok && b.ok) << a.why << b.why << "\n" << r.err;
  ASSERT_EQ(a.pixels.size(), b.pixels.size());
  EXPECT_TRUE(a.pixels == b.pixels) << "the frame after the new context differs";
}

// The splash (widgets only) and a mission (the 3D world under the widgets).
INSTANTIATE_TEST_SUITE_P(Scenes, WindowSmoke, ::testing::Values("Splash", "GamePlay"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
