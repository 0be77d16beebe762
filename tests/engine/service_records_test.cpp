// What the engine records for the driver (sounds played, vibrations asked for) is only taken by
// the driver; a window that plays for hours must not keep every one of them.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio.h"
#include "engine/services.h"

namespace {

TEST(ServiceRecords, SoundsPlayedKeepOnlyTheLatestWhenNobodyTakesThem) {
  engine::Audio audio;
  for (int i = 0; i < 20000; ++i) audio.playOneShot(*audio.clip("shot" + std::to_string(i)), 1.f);
  ASSERT_LE(audio.played().size(), engine::Audio::kPlayedKept);
  EXPECT_GE(audio.played().size(), engine::Audio::kPlayedKept / 2);
  EXPECT_EQ(audio.played().back(), "shot19999");
  // Still in order, with nothing missing between the oldest kept and the latest.
  const auto& kept = audio.played();
  const int first = 20000 - static_cast<int>(kept.size());
  for (size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(kept[i], "shot" + std::to_string(first + i));

  // A take still gives everything since the last take when the driver keeps up.
  audio.takePlayed();
  audio.playOneShot(*audio.clip("reload"), 1.f);
  EXPECT_EQ(audio.takePlayed(), std::vector<std::string>{"reload"});
}

TEST(ServiceRecords, VibrationsKeepOnlyTheLatestWhenNobodyTakesThem) {
  engine::AppServices app;
  for (int i = 0; i < 5000; ++i) app.vibrate({"hit", i / 5000.f, {20}});
  ASSERT_LE(app.pulses.size(), engine::AppServices::kPulsesKept);
  EXPECT_GE(app.pulses.size(), engine::AppServices::kPulsesKept / 2);
  EXPECT_FLOAT_EQ(app.pulses.back().strength, 4999 / 5000.f);
}

}  // namespace
