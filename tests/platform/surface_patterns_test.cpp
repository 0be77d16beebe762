// The surface patterns are textures that repeat over the world: each must tile without a seam,
// keep the surface's own colour on average, and show a pattern at all.
#include "platform/surface_patterns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/shaders.h"

namespace {

TEST(SurfacePatterns, TileWithoutSeamsAroundTheirOwnColour) {
  constexpr int kSize = 256;  // the size the renderer makes them at
  for (int layer = 0; layer < platform::kSurfacePatternCount; ++layer) {
    SCOPED_TRACE(layer);
    std::vector<uint8_t> t = platform::rasteriseSurfacePattern(layer, kSize);
    ASSERT_EQ(t.size(), static_cast<size_t>(kSize * kSize));
    auto at = [&](int x, int y) { return static_cast<int>(t[static_cast<size_t>(y * kSize + x)]); };
    double sum = 0, jumpInside = 0, jumpAcross = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) sum += at(x, y);
    // A seam is a step across the wrap that is much larger than the steps inside.
    for (int i = 0; i < kSize; ++i) {
      jumpAcross += std::abs(at(kSize - 1, i) - at(0, i)) + std::abs(at(i, kSize - 1) - at(i, 0));
      jumpInside += std::abs(at(kSize / 2, i) - at(kSize / 2 - 1, i)) +
                    std::abs(at(i, kSize / 2) - at(i, kSize / 2 - 1));
    }
    double mean = sum / (kSize * kSize) / 127.5;
    EXPECT_NEAR(mean, 1.0, 0.2) << "darkens or lightens the whole surface";
    EXPECT_LE(jumpAcross, jumpInside * 3 + 2 * kSize * 8) << "a seam where the pattern repeats";
    int lo = 255, hi = 0;
    for (uint8_t v : t) lo = std::min<int>(lo, v), hi = std::max<int>(hi, v);
    if (layer == 0)
      EXPECT_EQ(lo, hi) << "the plain layer is flat";
    else
      EXPECT_GT(hi - lo, 20) << "no pattern to see";
  }
}

TEST(SurfacePatterns, NamesInSceneFilesPickTheirPattern) {
  struct Case {
    const char* name;
    platform::WorldPattern pattern;
  };
  const Case cases[] = {{"tiles", platform::WorldPattern::Tiles},
                        {"concrete", platform::WorldPattern::Concrete},
                        {"wood", platform::WorldPattern::Wood},
                        {"metal", platform::WorldPattern::Metal},
                        {"brick", platform::WorldPattern::Brick},
                        {"medkit", platform::WorldPattern::Medkit},
                        {"", platform::WorldPattern::Plain},
                        {"Wood", platform::WorldPattern::Plain},
                        {"marble", platform::WorldPattern::Plain}};
  for (const Case& c : cases) EXPECT_EQ(platform::patternNamed(c.name), c.pattern) << c.name;
}

}  // namespace
