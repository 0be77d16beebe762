// The run's ghost path as the store keeps it: written and read back to the same path, read as
// outside input (anything malformed or out of range refused whole, with a reason), and followed
// between its samples.
#include "missions/run_ghost.h"

#include <gtest/gtest.h>

#include <string>

namespace missions_test {
namespace {

using missions::GhostPath;

// One two-second path, 21 samples a tenth of a second apart, serves all the tests here. The first
// sends it through text() and parse() and compares the ends, the second cuts up its text to make
// inputs that parse() must refuse, and the third asks at() for moments before, between and after
// the samples. The heading runs 170 to 179 over samples 0 to 9 and is -175 from sample 10 on, so
// the path crosses the half-turn seam once.
GhostPath twoSecondPath() {
  GhostPath p;
  p.vehicle = 4;
  p.time = 2.f;
  for (int i = 0; i <= 20; ++i)
    p.samples.push_back({glm::vec3(0.5f * i, 0.7f, -3.25f * i), i < 10 ? 170.f + i : -175.f});
  return p;
}

TEST(GhostPath, ReadsBackWhatItWrites) {
  const GhostPath p = twoSecondPath();
  std::string why;
  std::optional<GhostPath> back = GhostPath::parse(p.text(), &why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->vehicle, 4);
  EXPECT_FLOAT_EQ(back->time, 2.f);
  ASSERT_EQ(back->samples.size(), p.samples.size());
  for (size_t i = 0; i < p.samples.size(); ++i) {
    // The text holds hundredths of a unit and tenths of a degree, so a value may come back
    // rounded; the tolerances allow for that and little more.
    EXPECT_NEAR(glm::distance(back->samples[i].position, p.samples[i].position), 0.f, 0.01f) << i;
    EXPECT_NEAR(back->samples[i].heading, p.samples[i].heading, 0.05f) << i;
  }
  EXPECT_EQ(GhostPath::storeKey(3), "RunGhost3");
}

TEST(GhostPath, RefusesWhatIsNotAWholeGoodPath) {
  const std::string good = twoSecondPath().text();
  // Everything from the first semicolon on, so a case can pair a header of its own with sample
  // data that is still good and fail for the header alone.
  const std::string samples = good.substr(good.find(';'));
  const std::string huge(GhostPath::kMaxText + 1, '1');
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"another format", "ghoul 1 4 2000 21" + samples},
      {"another version", "ghost 2 4 2000 21" + samples},
      {"no vehicle", "ghost 1 0 2000 21" + samples},
      {"time not a number", "ghost 1 4 2s 21" + samples},
      {"time beyond an hour", "ghost 1 4 3600001 21" + samples},
      {"more samples told than there are", "ghost 1 4 2000 22" + samples},
      {"fewer told", "ghost 1 4 1900 20" + samples},
      {"samples short of the time", "ghost 1 4 9000 21" + samples},
      {"a count beyond the limit", "ghost 1 4 2000 36001" + samples},
      {"a sample with three numbers", good + ";1 2 3"},
      {"a coordinate 100 km out",
       "ghost 1 4 2000 21" + samples.substr(0, samples.size() - 1) + ";10000001 0 0 0"},
      {"a heading beyond half a turn", good.substr(0, good.rfind(';')) + ";0 0 0 1801"},
      {"signs and spaces", "ghost 1 4 2000 21" + samples + " "},
      {"a plus sign", "ghost 1 +4 2000 21" + samples},
      {"too long", huge},
  };
  // A refusal has two halves: no path comes back, and the reason is filled in.
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(GhostPath::parse(c.text, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

TEST(GhostPath, FollowsItsSamplesAndTurnsTheShortWayRound) {
  const GhostPath p = twoSecondPath();
  EXPECT_EQ(p.at(-1.f).position, p.samples.front().position);
  EXPECT_EQ(p.at(NAN).position, p.samples.front().position);
  EXPECT_EQ(p.at(5.f).position, p.samples.back().position);  // waits at the finish
  // 0.25 s is 2.5 sample steps: x lies between 1 and 1.5, z between -6.5 and -9.75, the heading
  // between 172 and 173.
  const GhostPath::Sample mid = p.at(0.25f);                 // halfway from sample 2 to 3
  EXPECT_NEAR(mid.position.x, 1.25f, 1e-4f);
  EXPECT_NEAR(mid.position.z, -8.125f, 1e-4f);
  EXPECT_NEAR(mid.heading, 172.5f, 1e-3f);
  // 179 to -175 is six degrees on, through 180, not 354 back.
  const float across = p.at(0.95f).heading;
  // The remainder takes out whole turns, so 182 and -178 both pass as the same heading.
  EXPECT_NEAR(std::remainder(across - 182.f, 360.f), 0.f, 1e-3f);
}

}  // namespace
}  // namespace missions_test
