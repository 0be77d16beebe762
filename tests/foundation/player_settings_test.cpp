// The player's settings as read from the store (defaults, ranges) and the touch layout's text.
#include "foundation/player_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/save_store.h"

namespace {

TEST(PlayerSettings, UnsetKeysReadAsDefaultsAndStoredOnesWithinTheirRanges) {
  engine::MemoryStore store;
  foundation::PlayerSettings d = foundation::PlayerSettings::read(store);
  EXPECT_EQ(d.lookSensitivity, 100);
  EXPECT_EQ(d.controlSize, 100);
  EXPECT_EQ(d.controlOpacity, 100);
  EXPECT_EQ(d.frameCap, 60);
  EXPECT_EQ(d.renderScale, 100);
  EXPECT_FALSE(d.leftHanded || d.reduceMotion || d.invertLook);

  store.setInt("LookSensitivity", -5);
  store.setInt("ControlSize", 2147483647);
  store.setInt("ControlOpacity", 1);
  store.setInt("RenderScale", -2147483647 - 1);
  store.setInt("LeftHanded", 2);  // only 1 turns a switch on
  foundation::PlayerSettings s = foundation::PlayerSettings::read(store);
  EXPECT_EQ(s.lookSensitivity, 10);
  EXPECT_EQ(s.controlSize, 150);
  EXPECT_EQ(s.controlOpacity, 20);
  EXPECT_EQ(s.renderScale, 50);
  EXPECT_FALSE(s.leftHanded);
}

TEST(TouchLayout, ReadsBackWhatItWritesAndSkipsWhatItCannotUse) {
  struct Case {
    const char* text;
    const char* kept;
  };
  const Case cases[] = {
      {"", ""},
      {"fire 0.3 0.5;jump 0.6 0.2", "fire 0.3000 0.5000;jump 0.6000 0.2000"},
      {"jump 0.6 0.2;fire 0.3 0.5", "fire 0.3000 0.5000;jump 0.6000 0.2000"},  // one order
      {"fire x y;;reload;use 9 -4", "use 1.0000 0.0000"},           // kept inside the frame
      {"stick 0.5 0.5;bogus 0.1 0.1;fire nan 0.5;fire inf 1", ""},  // only movable buttons
      {"fire 0.1 0.1;fire 0.2 0.2", "fire 0.2000 0.2000"},          // the last one wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    foundation::TouchLayout layout = foundation::TouchLayout::parse(c.text);
    EXPECT_EQ(layout.text(), c.kept);
    EXPECT_EQ(foundation::TouchLayout::parse(layout.text()).text(), c.kept);
  }
}

}  // namespace
