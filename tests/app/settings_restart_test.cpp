// Every setting of the settings screen survives a restart: the real binary run twice on one
// store file, the first run setting them by the screen's buttons, the second reading them back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/game_binary.h"

namespace {

TEST(SettingsRestart, EverySettingAndTheLayoutAreKeptAcrossARestart) {
  namespace fs = std::filesystem;
  std::string dir = (fs::temp_directory_path() / "fps-settings-XXXXXX").string();
  ASSERT_TRUE(mkdtemp(dir.data()));
  const std::string store = (fs::path(dir) / "save.db").string();

  const std::vector<std::string> presses = {
      "Step LookSensitivity +", "Step InvertLook +",  "Step ControlSize +",
      "Step ControlOpacity -",  "Step LeftHanded +",  "Step ReduceMotion +",
      "Step FrameCap -",        "Step RenderScale -",
  };
  std::string first = "load MainMenu\nframes 1\nclick SettingsButton\nclick OpenButton\n";
  for (const std::string& p : presses) first += "click " + p + "\n";
  // The layout editor, mirrored now for the left hand: a drag of the fire button's handle (low
  // on the left) to the screen's middle.
  first +=
      "click LayoutButton\nframes 1\ntouch down 1 0.07 0.65\ntouch move 1 0.5 0.5\n"
      "touch up 1 0.5 0.5\n";
  app_test::Played one = app_test::play(first, "", store);
  ASSERT_EQ(one.code, 0) << one.err;
  for (const std::string& line : one.lines) EXPECT_EQ(line, "ok");

  std::string second = "load MainMenu\nframes 1\nclick SettingsButton\nclick OpenButton\n";
  for (int i = 0; i < 8; ++i)
    second += "field SettingsScreen.valueTexts[" + std::to_string(i) + "]\n";
  second += "gets TouchLayout\n";
  app_test::Played two = app_test::play(second, "", store);
  ASSERT_EQ(two.code, 0) << two.err;
  ASSERT_EQ(two.lines.size(), 13u) << two.err;
  const std::vector<std::string> shown(two.lines.begin() + 4, two.lines.begin() + 12);
  EXPECT_EQ(shown, (std::vector<std::string>{"110 %", "ON", "110 %", "90 %", "ON", "ON", "30 FPS",
                                             "90 %"}));
  EXPECT_EQ(two.lines[12].rfind("fire ", 0), 0u) << two.lines[12];

  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
