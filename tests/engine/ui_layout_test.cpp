// Widget rectangles on screens of every landscape shape.
#include <gtest/gtest.h>

#include "engine/ui.h"

namespace {

// Checks that RectTransform::pixelRect turns fractional positions and sizes into pixels, both
// stretched over the whole screen and fitted into a 16:9 frame. Each case sets the fit flag, the
// anchor and the screen size, and the test compares all four numbers of the result.
struct LayoutCase {
  const char* name;
  bool aspectFit;
  float anchorX;
  glm::vec2 screen;
  glm::vec4 expected;  // x, y, width, height in pixels
};

// Fitted on 2340x1080, the frame is 1080 * 16 / 9 = 1920 wide and leaves 420 pixels over. An
// anchor of 0.5 puts 210 of them on the left, so x is 210 + 0.5 * 1920 = 1170.
TEST(RectTransformLayout, FramesByAspectAndAnchor) {
  // A quarter-size widget at the middle-right of its frame.
  const LayoutCase cases[] = {
      {"stretch at 16:9", false, 0.5f, {1280, 720}, {640, 180, 320, 180}},
      {"stretch at 19.5:9 widens", false, 0.5f, {2340, 1080}, {1170, 270, 585, 270}},
      {"fit at 16:9 is the screen", true, 0.5f, {1280, 720}, {640, 180, 320, 180}},
      {"fit centred at 19.5:9", true, 0.5f, {2340, 1080}, {210 + 960, 270, 480, 270}},
      {"fit against the left edge", true, 0.f, {2340, 1080}, {960, 270, 480, 270}},
      {"fit against the right edge", true, 1.f, {2340, 1080}, {420 + 960, 270, 480, 270}},
      {"fit at 21:9", true, 1.f, {2560, 1080}, {640 + 960, 270, 480, 270}},
      {"fit on a 4:3 screen is the screen", true, 1.f, {1024, 768}, {512, 192, 256, 192}},
      {"anchor beyond the edge is held at it", true, 7.f, {2340, 1080}, {420 + 960, 270, 480, 270}},
      {"NaN anchor is centred", true, NAN, {2340, 1080}, {210 + 960, 270, 480, 270}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine::RectTransform r;
    r.x = 0.5f, r.y = 0.25f, r.width = 0.25f, r.height = 0.25f;
    r.aspectFit = c.aspectFit;
    r.anchorX = c.anchorX;
    glm::vec4 p = r.pixelRect(c.screen);
    EXPECT_FLOAT_EQ(p.x, c.expected.x);
    EXPECT_FLOAT_EQ(p.y, c.expected.y);
    EXPECT_FLOAT_EQ(p.z, c.expected.z);
    EXPECT_FLOAT_EQ(p.w, c.expected.w);
  }
}

}  // namespace
