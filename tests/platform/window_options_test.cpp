// The window's options on the command line.
#include <gtest/gtest.h>

#include "app/options.h"

namespace {

TEST(WindowOptions, ReadInBothSpellingsWithTheirDefaults) {
  std::string why;
  // An empty command line is valid. The ASSERT below ends the test on failure, because reading
  // through an empty optional is undefined.
  std::optional<app::RunOptions> d = app::parseArguments({}, why);
  ASSERT_TRUE(d) << why;
  EXPECT_EQ(d->width, 1280);
  EXPECT_EQ(d->height, 720);
  // A 0 here can only mean the option was absent, since a typed --frames 0 is refused in the test
  // below.
  EXPECT_EQ(d->frames, 0);
  EXPECT_EQ(d->screenshot, "");
  EXPECT_EQ(d->benchFrames, 0);
  // One call mixes --name=value with a value in its own argument.
  std::optional<app::RunOptions> o =
      app::parseArguments({"--width=640", "--height", "360", "--frames", "30",
                           "--screenshot=out.png", "--bench-frames", "300"},
                          why);
  ASSERT_TRUE(o) << why;
  EXPECT_EQ(o->width, 640);
  EXPECT_EQ(o->height, 360);
  EXPECT_EQ(o->frames, 30);
  EXPECT_EQ(o->screenshot, "out.png");
  EXPECT_EQ(o->benchFrames, 300);
}

TEST(WindowOptions, BadOnesAreRefusedWithTheReason) {
  struct Bad {
    std::vector<std::string> args;
    const char* why;
  };
  // Messages are matched whole and quote the value as typed: 12px is refused rather than read as
  // 12, and 99999 is refused rather than lowered to 16384.
  const Bad cases[] = {
      {{"--width", "0"}, "--width needs a whole number of points from 1 to 16384, not 0"},
      {{"--height", "-5"}, "--height needs a whole number of points from 1 to 16384, not -5"},
      {{"--width", "99999"}, "--width needs a whole number of points from 1 to 16384, not 99999"},
      {{"--width", "12px"}, "--width needs a whole number of points from 1 to 16384, not 12px"},
      {{"--frames", "0"}, "--frames needs a whole number above 0, not 0"},
      {{"--frames", "2.5"}, "--frames needs a whole number above 0, not 2.5"},
      {{"--screenshot"}, "--screenshot needs a value"},
      {{"--bench-frames", "0"}, "--bench-frames needs a whole number from 1 to 1048576, not 0"},
      {{"--bench-frames", "ten"},
       "--bench-frames needs a whole number from 1 to 1048576, not ten"},
  };
  for (const Bad& b : cases) {
    // Fresh for each case, so a reason left by the previous one cannot pass the comparison.
    std::string why;
    EXPECT_FALSE(app::parseArguments(b.args, why)) << b.args[0];
    EXPECT_EQ(why, b.why);
  }
}

}  // namespace
