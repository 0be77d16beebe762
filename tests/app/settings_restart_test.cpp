// Every setting of the settings screen survives a restart: the real binary run twice on one
// store file, the first run setting them by the screen's buttons, the second reading them back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/steps.h"

namespace {

using test_support::Steps;

// The main menu's settings screen, open.
Steps openSettings() {
  return {
      {"load MainMenu"},
      {"frames 1"},
      {"click SettingsButton"},
      {"click OpenButton"},
  };
}

TEST(SettingsRestart, EverySettingAndTheLayoutAreKeptAcrossARestart) {
  test_support::TempDir dir;
  const std::string store = (dir.path() / "save.db").string();

  Steps first = openSettings();
  for (const char* press : {"Step LookSensitivity +", "Step InvertLook +", "Step ControlSize +",
                            "Step ControlOpacity -", "Step LeftHanded +", "Step ReduceMotion +",
                            "Step FrameCap -", "Step RenderScale -"})
    first.push_back({std::string("click ") + press});
  // The layout editor, mirrored now for the left hand: a drag of the fire button's handle (low
  // on the left) to the screen's middle.
  first = first + Steps{
                      {"click LayoutButton"},   {"frames 1"},           {"touch down 1 0.07 0.65"},
                      {"touch move 1 0.5 0.5"}, {"touch up 1 0.5 0.5"},
                  };
  test_support::playSteps(first, store);

  Steps second = openSettings();
  const std::vector<std::string> shown = {"110 %", "ON", "110 %",  "90 %",
                                          "ON",    "ON", "30 FPS", "90 %"};
  for (size_t i = 0; i < shown.size(); ++i)
    second.push_back({"field SettingsScreen.valueTexts[" + std::to_string(i) + "]", shown[i]});
  second.push_back({"gets TouchLayout", test_support::startsWith("fire ")});
  test_support::playSteps(second, store);
}

}  // namespace
