// The window's frame cap and render scale, as the player's stored settings ask for them.
#include "app/frame_pacing.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/save_store.h"

namespace {

TEST(FramePacing, TheCapAndTheScaleFollowTheStoreWithinTheirRanges) {
  struct Case {
    int32_t cap, scale;
    long long shortestMicros;
    float renderScale;
  };
  const Case cases[] = {
      {0, 0, 1000000 / 60, 1.f},     // unset: 60 a second, full size
      {30, 50, 1000000 / 30, 0.5f},  // the settings screen's values
      {60, 75, 1000000 / 60, 0.75f},
      {-1, 100, 1000000 / 240, 1.f},  // unlimited still rests a little
      {45, 10, 1000000 / 60, 0.5f},   // a cap the screen never offers; a scale below the least
      {1000, 400, 1000000 / 60, 1.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cap) + " " + std::to_string(c.scale));
    engine::MemoryStore store;
    store.setInt("FrameCap", c.cap);
    store.setInt("RenderScale", c.scale);
    app::FramePacing p = app::FramePacing::of(store);
    EXPECT_EQ(p.shortestFrame.count(), c.shortestMicros);
    EXPECT_FLOAT_EQ(p.renderScale, c.renderScale);
  }
}

}  // namespace
