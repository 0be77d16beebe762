// The window's frame cap and render scale, as the player's stored settings ask for them.
#include "app/frame_pacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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

// Frames of the wall clock in, fixed steps out: whole steps as the time comes, the rest carried,
// a long stall caught up only so far.
TEST(SimulationSteps, AFrameRunsTheWholeStepsTheWallClockHasRun) {
  const double step = 1.0 / 60.0;
  struct Case {
    std::string what;
    std::vector<double> frames;
    std::vector<int> steps;
  };
  const Case cases[] = {
      {"at the step's own rate", {step, step, step}, {1, 1, 1}},
      {"capped at 30", {1.0 / 30, 1.0 / 30}, {2, 2}},
      {"at 144, some frames run none",
       {1.0 / 144, 1.0 / 144, 1.0 / 144, 1.0 / 144, 1.0 / 144},
       {0, 0, 1, 0, 1}},
      {"the first frame, before the clock runs", {0, step}, {0, 1}},
      {"a slow frame catches up", {step, 0.05, step}, {1, 3, 1}},
      {"a stall is caught up 8 steps at most", {0.1, 0.1, step}, {6, 6, 1}},
      {"and no more", {1.0, step}, {8, 1}},
      {"no time passes backwards or in NaN", {-1.0, std::nan(""), step}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    app::SimulationSteps steps(step);
    std::vector<int> got;
    for (double f : c.frames) got.push_back(steps.take(f));
    EXPECT_EQ(got, c.steps) << c.what;
  }
}

// Whatever the frames' lengths, the same wall time gives the same steps to within the one
// carried over, so the frame cap only changes how the steps are shared between frames.
TEST(SimulationSteps, TheFrameCapChangesHowManyStepsAFrameRunsNotHowManyInAll) {
  for (double fps : {24.0, 30.0, 60.0, 75.0, 120.0, 144.0, 240.0}) {
    app::SimulationSteps steps(1.0 / 60.0);
    int total = 0;
    for (int frame = 0; frame < static_cast<int>(fps * 10); ++frame) total += steps.take(1.0 / fps);
    EXPECT_GE(total, 599) << fps << " frames a second";
    EXPECT_LE(total, 600) << fps << " frames a second";
  }
}

}  // namespace
