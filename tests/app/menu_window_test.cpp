// The main menu and the armoury in a real window under Xvfb (a software OpenGL ES), at a 1280 x 720
// window and at a phone's 2340 x 1080: the screenshot is not blank, and the buttons are drawn where
// the scene's layout puts them. Skipped without xvfb-run.
#include <gtest/gtest.h>

#include <cstdlib>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <set>
#include <ostream>
#include <string>

#include "engine/ui.h"
#include "tests/support/game_command.h"
#include "tests/platform/png_reader.h"
#include "tests/support/run_game.h"

namespace {

// The channels are plain ints so that the difference of two colours can go below zero before
// std::abs takes its size.
struct Rgb {
  int r, g, b;
};

struct Shot {
  const char* name;
  const char* script;       // driver commands before the first frame
  const char* buttons[2];   // paths in the menu scene
};

// Each script line ends in a newline because the text goes to the script file as it is. The 0.6 s
// waits let the panel open first. Each drag moves finger 7 in ten equal steps with a frame between
// them, from x 0.2 to 0.45 in the armoury and from 0.45 to 0.2 in the garage, so the game sees a
// movement and not one jump.
const Shot kShots[] = {
    {"MainMenu", "", {"Canvas/MainMenuPanel/PlayButton", "Canvas/MainMenuPanel/SettingsButton"}},
    {"Armoury", "click PlayButton\nseconds 0.6\n",
     {"Canvas/WeaponSelectionPanel/NextButton", "Canvas/WeaponSelectionPanel/BackButton"}},
    // A finger across the shown item turns the camera; the buttons stay where they were.
    {"ArmouryAfterDrag", "click PlayButton\nseconds 0.6\ntouch down 7 0.2 0.55\ntouch move 7 0.225 0.545\nframes 1\ntouch move 7 0.25 0.54\nframes 1\ntouch move 7 0.275 0.535\nframes 1\ntouch move 7 0.3 0.53\nframes 1\ntouch move 7 0.325 0.525\nframes 1\ntouch move 7 0.35 0.52\nframes 1\ntouch move 7 0.375 0.515\nframes 1\ntouch move 7 0.4 0.51\nframes 1\ntouch move 7 0.425 0.505\nframes 1\ntouch move 7 0.45 0.5\nframes 1\ntouch up 7 0.45 0.5\nseconds 1\n",
     {"Canvas/WeaponSelectionPanel/NextButton", "Canvas/WeaponSelectionPanel/RightButton"}},
    {"GarageAfterDrag", "click GarageButton\nseconds 0.6\ntouch down 7 0.45 0.6\ntouch move 7 0.425 0.59\nframes 1\ntouch move 7 0.4 0.58\nframes 1\ntouch move 7 0.375 0.57\nframes 1\ntouch move 7 0.35 0.56\nframes 1\ntouch move 7 0.325 0.55\nframes 1\ntouch move 7 0.3 0.54\nframes 1\ntouch move 7 0.275 0.53\nframes 1\ntouch move 7 0.25 0.52\nframes 1\ntouch move 7 0.225 0.51\nframes 1\ntouch move 7 0.2 0.5\nframes 1\ntouch up 7 0.2 0.5\nseconds 1\n",
     {"Canvas/VehicleSelectionPanel/NextButton", "Canvas/VehicleSelectionPanel/RightButton"}},
};

// The expected places come from the scene file itself, so a changed layout needs no change here.
// Malformed JSON throws and fails the test.
nlohmann::json menuScene() {
  return nlohmann::json::parse(
      test_support::readFile(std::filesystem::path(FPS_SCENES_DIR) / "main_menu.json"));
}

// The object at `path` ("A/B/C") of the scene file; null when there is none.
const nlohmann::json* objectAt(const nlohmann::json& scene, const std::string& path) {
  // The scene must have "objects": reading a missing key through a const json is not allowed.
  const nlohmann::json* list = &scene["objects"];
  const nlohmann::json* found = nullptr;
  std::stringstream parts(path);
  // Each part of the path is looked up one level deeper: "Canvas" among the scene's objects, then
  // "MainMenuPanel" among its children. Of several siblings with one name the last is taken. An
  // empty path has no parts and gives null.
  for (std::string name; std::getline(parts, name, '/');) {
    found = nullptr;
    for (const nlohmann::json& o : *list)
      if (o.value("name", "") == name) found = &o;
    if (!found) return nullptr;
    if (found->contains("children")) list = &(*found)["children"];
  }
  return found;
}

// Returns the first component of that type, or null. The object must have a "components" list, and
// the pointer is good for as long as the scene's json lives.
const nlohmann::json* componentOf(const nlohmann::json& o, const std::string& type) {
  for (const nlohmann::json& c : o["components"])
    if (c.value("type", "") == type) return &c;
  return nullptr;
}

struct Size {
  int width, height;
};
// GoogleTest finds this by the argument's type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const Shot& s, std::ostream* os) {
  *os << s.name;
}
void PrintTo(const Size& s, std::ostream* os) {
  *os << s.width << "x" << s.height;
}

class MenuWindow : public ::testing::TestWithParam<std::tuple<Shot, Size>> {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so neither case starts the game.
    if (!test_support::onPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    if (test_support::gameEmulated()) GTEST_SKIP() << "the window is not tried under the emulator";
  }
};

TEST_P(MenuWindow, IsNotBlankAndDrawsTheButtonsWhereTheLayoutPutsThem) {
  const auto& [shot, size] = GetParam();
  test_support::TempDir dir;
  // With an empty path the script and the screenshot would land in the working directory.
  ASSERT_FALSE(dir.path().empty());
  const std::string script = (dir.path() / "script.txt").string();
  const std::string png = (dir.path() / "shot.png").string();
  // The temporary stream is closed at the end of this statement, so the whole script is on disk
  // before the game starts.
  std::ofstream(script) << shot.script;
  const std::string w = std::to_string(size.width), h = std::to_string(size.height);
  // The option -a picks a free display number, so that runs side by side do not collide. The
  // virtual screen has the size of the window, so the window fits it whole, and the dummy audio
  // driver spares the need for a sound device.
  test_support::Run r = test_support::runProgram(
      {"xvfb-run", "-a", "-s", "-screen 0 " + w + "x" + h + "x24", FPS_GAME_BINARY, "--store",
       ":memory:", "--scene", "MainMenu", "--script", script, "--width", w, "--height", h,
       "--frames", "3", "--screenshot", png},
      dir.path(), std::chrono::seconds(240),
      {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_FALSE(r.timedOut) << r.err;
  ASSERT_EQ(r.code, 0) << r.err;
  // An exit code of 0 does not prove that there was a window, so a run that reports the headless
  // runner fails here.
  ASSERT_EQ(r.err.find("headless runner"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("error"), std::string::npos) << "the script's answers:\n" << r.out;

  platform_test::DecodedPng image = platform_test::decodePngFile(png);
  ASSERT_TRUE(image.ok) << image.why;
  ASSERT_EQ(image.width, static_cast<uint32_t>(size.width));
  ASSERT_EQ(image.height, static_cast<uint32_t>(size.height));
  std::set<uint32_t> colours;
  // Every 101st pixel is looked at, three bytes each, and the loop ends early at 16 different
  // colours. At 1280 x 720 that is at most 9125 samples.
  for (size_t i = 0; i + 2 < image.pixels.size() && colours.size() < 16; i += 3 * 101)
    colours.insert(image.pixels[i] << 16 | image.pixels[i + 1] << 8 | image.pixels[i + 2]);
  EXPECT_GE(colours.size(), 5u) << "the screenshot is (nearly) blank";

  const glm::vec2 screen(static_cast<float>(size.width), static_cast<float>(size.height));
  const nlohmann::json scene = menuScene();
  for (const char* path : shot.buttons) {
    const nlohmann::json* o = objectAt(scene, path);
    ASSERT_NE(o, nullptr) << path;
    const nlohmann::json* layout = componentOf(*o, "RectTransform");
    const nlohmann::json* button = componentOf(*o, "Button");
    ASSERT_TRUE(layout && button) << path;
    // The layout is rebuilt with the engine's own type, so pixelRect applies the engine's rule for
    // fitting the screen. The two optional fields fall back to no aspect fit and an anchor in the
    // middle.
    engine::RectTransform rt;
    rt.x = (*layout)["x"], rt.y = (*layout)["y"];
    rt.width = (*layout)["width"], rt.height = (*layout)["height"];
    rt.aspectFit = layout->value("aspectFit", false);
    rt.anchorX = layout->value("anchorX", 0.5f);
    const nlohmann::json& c = scene["sprites"][(*button)["sprite"].get<std::string>()]["color"];
    // The scene stores channels from 0 to 1; adding 0.5 rounds to the nearest step, so 0.5 becomes
    // 128.
    const Rgb colour{static_cast<int>(c[0].get<float>() * 255 + 0.5f),
                     static_cast<int>(c[1].get<float>() * 255 + 0.5f),
                     static_cast<int>(c[2].get<float>() * 255 + 0.5f)};
    const glm::vec4 px = rt.pixelRect(screen);
    // The button's sprite colour (its shaded face, or its icon) inside its rectangle.
    auto faceShare = [&](float x0, float y0, float w, float h) {
      size_t face = 0, all = 0;
      // Every second pixel in both directions is enough for a share and reads a quarter of the
      // rectangle.
      for (int y = static_cast<int>(y0); y < static_cast<int>(y0 + h); y += 2)
        for (int x = static_cast<int>(x0); x < static_cast<int>(x0 + w); x += 2) {
          // Points off the screen are left out of both counts, so they neither lower the share nor
          // index outside the image.
          if (x < 0 || y < 0 || x >= size.width || y >= size.height) continue;
          // The layout counts y from the bottom and the image from the top: at a height of 720, y
          // 0 is row 719.
          const size_t row = static_cast<size_t>(size.height - 1 - y);  // rows top first
          const size_t at = (row * image.width + static_cast<size_t>(x)) * 3;
          const Rgb got{image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
          ++all;
          // Each channel may be off by 60, which leaves room for the shading of the face.
          if (std::abs(got.r - colour.r) <= 60 && std::abs(got.g - colour.g) <= 60 &&
              std::abs(got.b - colour.b) <= 60)
            ++face;
        }
      // A rectangle wholly off the screen has no samples; 0.0 avoids a division by zero and fails
      // the check below.
      return all ? static_cast<double>(face) / static_cast<double>(all) : 0.0;
    };
    // A square icon button is a dark round face with its icon in the sprite's colour.
    const bool icon = (*button)["sprite"].get<std::string>().rfind("icon.", 0) == 0;
    // An icon's strokes cover little of their square, so 3 percent is enough there, while a plain
    // button must show its colour on more than 30 percent.
    EXPECT_GT(faceShare(px.x, px.y, px.z, px.w), icon ? 0.03 : 0.3)
        << path << " is not where its layout is";
  }
}

// Every shot is taken at both sizes, which makes eight tests.
INSTANTIATE_TEST_SUITE_P(
    Screens, MenuWindow,
    ::testing::Combine(::testing::ValuesIn(kShots),
                       ::testing::Values(Size{1280, 720}, Size{2340, 1080})),
    [](const auto& info) {
      // Gives names such as "MainMenuAt1280x720"; GoogleTest allows just letters, digits and
      // underscores in them, and each name must be unique.
      const Size s = std::get<1>(info.param);
      return std::string(std::get<0>(info.param).name) + "At" + std::to_string(s.width) + "x" +
             std::to_string(s.height);
    });

}  // namespace
