// The icons drawn in code: every name the scenes may use has a shape of its own that fits its
// cell, and an outline that surrounds it.
#include "platform/icons.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

constexpr int kCell = 48;

struct Cell {
  int inside = 0, outline = 0, edge = 0;  // pixels covered; outline beyond the shape; on the border
  std::string signature;                  // coarse shape, to tell icons apart
};

Cell measure(const std::vector<uint8_t>& atlas, int index) {
  const int width = platform::kIconColumns * kCell;
  const int ox = (index % platform::kIconColumns) * kCell, oy = (index / platform::kIconColumns) * kCell;
  Cell c;
  for (int y = 0; y < kCell; ++y)
    for (int x = 0; x < kCell; ++x) {
      size_t at = (static_cast<size_t>(oy + y) * static_cast<size_t>(width) +
                   static_cast<size_t>(ox + x)) * 2;
      bool in = atlas[at] > 127, out = atlas[at + 1] > 127;
      c.inside += in;
      c.outline += out && !in;
      if ((in || out) && (x == 0 || y == 0 || x == kCell - 1 || y == kCell - 1)) ++c.edge;
      if (x % 6 == 3 && y % 6 == 3) c.signature += in ? '#' : '.';
      EXPECT_FALSE(in && !out) << "the outline does not cover the shape at " << x << "," << y;
    }
  return c;
}

TEST(Icons, EveryNameHasItsOwnShapeInsideItsCellWithAnOutline) {
  const char* const used[] = {
      "pause", "play",   "resume",     "restart",     "home",     "next",     "back",
      "close", "heal",   "settings",   "music_on",    "music_off", "sfx_on",  "sfx_off",
      "arrow_left", "arrow_right", "lock", "star",    "cart",     "exit",     "rate",
      "more",  "check",  "reset",      "cash",        "garage",   "tutorial", "fire",
      "reload", "jump",  "use",        "switch",      "crosshair"};
  std::vector<uint8_t> atlas = platform::rasteriseIcons(kCell);
  ASSERT_EQ(atlas.size(), static_cast<size_t>(platform::kIconColumns * kCell) *
                              static_cast<size_t>(platform::iconRows() * kCell) * 2);
  std::set<std::string> shapes;
  for (const char* name : used) {
    SCOPED_TRACE(name);
    int index = platform::iconIndex(name);
    ASSERT_GE(index, 0);
    Cell c = measure(atlas, index);
    EXPECT_GT(c.inside, kCell * kCell / 25) << "too thin to read";
    EXPECT_LT(c.inside, kCell * kCell * 3 / 4) << "a blob, not a shape";
    EXPECT_GT(c.outline, 0);
    EXPECT_EQ(c.edge, 0) << "reaches the next cell";
    shapes.insert(c.signature);
  }
  // Play and resume are meant to be the same triangle.
  EXPECT_EQ(shapes.size(), std::size(used) - 1);
  EXPECT_EQ(platform::iconIndex("no_such_icon"), -1);
  EXPECT_EQ(platform::iconIndex(""), -1);
}

}  // namespace
