// Steering by keys in the vehicle run, through the driver as a player's keyboard would: a short
// full-lock tap at town speed is a small correction, not a swerve, and once the key is let go the
// car drives straight on.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/game.h"
#include "engine/engine.h"

namespace {

struct CarState {
  float speed = 0, x = 0, z = 0, heading = 0;
};

CarState stateOf(app::Driver& d) {
  std::istringstream in(*d.execute("car state"));
  std::string word;
  CarState s;
  float y, time;
  in >> word >> s.speed >> word >> s.x >> y >> s.z >> word >> time >> word >> s.heading;
  return s;
}

class CarSteering : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Vehicles, CarSteering, ::testing::Values(1, 6),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return "Vehicle" + std::to_string(i.param);
                         });

TEST_P(CarSteering, AQuarterSecondTapAt80KmhIsASmallCorrectionAndTheCarStraightens) {
  app::GameOptions options;
  options.store = ":memory:";
  app::Game game(options);
  app::Driver driver(game.engine());
  for (const std::string& line :
       {"set Vehicle " + std::to_string(GetParam()), std::string("set Level 1"),
        std::string("load Game Play"), std::string("frames 1"),
        std::string("click objectiveokbutton"), std::string("car drive 1 0")})
    ASSERT_EQ(driver.execute(line), "ok") << line;
  // Course 1 is one long straight along +Z: up to 80 km/h on it, then let it roll.
  for (int i = 0; i < 900 && stateOf(driver).speed < 80.f / 3.6f; ++i) driver.execute("frames 1");
  ASSERT_EQ(driver.execute("car drive 0 0"), "ok");
  const CarState before = stateOf(driver);
  ASSERT_GE(before.speed, 80.f / 3.6f);
  ASSERT_NEAR(before.heading, 0.f, 1.f);

  ASSERT_EQ(driver.execute("key right down"), "ok");
  ASSERT_EQ(driver.execute("frames 15"), "ok");  // a quarter of a second
  ASSERT_EQ(driver.execute("key right up"), "ok");
  ASSERT_EQ(driver.execute("seconds 0.5"), "ok");
  const CarState settled = stateOf(driver);
  ASSERT_EQ(driver.execute("seconds 0.5"), "ok");
  const CarState later = stateOf(driver);
  for (int i = 0; i < 600 && stateOf(driver).z < before.z + 40.f; ++i) driver.execute("frames 1");
  const CarState after = stateOf(driver);
  ASSERT_GE(after.z, before.z + 40.f);

  // It turned the way it was steered, a little: well under the 6 m a twitchy wheel gave.
  EXPECT_GT(after.x, before.x + 0.1f);
  EXPECT_LT(after.x, before.x + 2.f);
  EXPECT_GT(settled.heading, 0.2f);
  EXPECT_LT(settled.heading, 4.f);
  // Let go, it holds its new line instead of going on turning (or spinning back).
  EXPECT_NEAR(later.heading, settled.heading, 0.3f);
  EXPECT_NEAR(after.heading, settled.heading, 0.5f);
}

}  // namespace
