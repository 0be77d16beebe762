// The ghost of the timed vehicle run through the driver, as a player meets it: the first finish
// of a course leaves a ghost; the next run of that course shows it driving that path, with its
// time beside the clock; only a faster finish replaces it; the setting hides it; a kept ghost
// that is not a good path is left unused (and replaced by the next finish), never trusted.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/driver.h"
#include "app/game.h"
#include "engine/engine.h"

namespace {

class RunGhostFlow : public ::testing::Test {
 protected:
  RunGhostFlow() {
    options.store = ":memory:";
    game = std::make_unique<app::Game>(options);
    driver = std::make_unique<app::Driver>(game->engine());
  }

  std::string run(const std::string& line) { return driver->execute(line).value_or("(none)"); }

  // Starts course 1 with a vehicle; the objective read and dismissed.
  void start(int vehicle) {
    for (const std::string& line :
         {"set Vehicle " + std::to_string(vehicle), std::string("set Level 1"),
          std::string("load Game Play"), std::string("frames 1"),
          std::string("click objectiveokbutton")})
      ASSERT_EQ(run(line), "ok") << line;
  }

  // Course 1 is a straight: full throttle reaches its finish.
  void finish() {
    ASSERT_EQ(run("car drive 1 0"), "ok");
    for (int i = 0; i < 60 && run("scene") == "Game Play"; ++i) run("seconds 0.5");
    ASSERT_EQ(run("gets GameOver"), "LevelComplete");
  }

  // The number after `word` in a driver answer.
  static float value(const std::string& answer, const std::string& word) {
    std::istringstream in(answer);
    for (std::string w; in >> w;)
      if (w == word) {
        float v = NAN;
        in >> v;
        return v;
      }
    ADD_FAILURE() << "no " << word << " in " << answer;
    return NAN;
  }

  app::GameOptions options;
  std::unique_ptr<app::Game> game;
  std::unique_ptr<app::Driver> driver;
};

TEST_F(RunGhostFlow, TheFirstFinishLeavesAGhostThatTheNextRunShowsDrivingItsPath) {
  start(2);
  EXPECT_EQ(run("car ghost"), "none");
  EXPECT_EQ(run("active RunGhost.timeBox"), "false");
  finish();
  const std::string kept = run("gets RunGhost1");
  EXPECT_EQ(kept.rfind("ghost 1 2 ", 0), 0u) << kept;

  start(1);
  const std::string ghost = run("car ghost");
  const float time = value(ghost, "time");
  EXPECT_GT(time, 3.f);
  EXPECT_LT(time, 30.f);
  EXPECT_EQ(value(ghost, "vehicle"), 2.f);
  EXPECT_EQ(run("active RunGhost.timeBox"), "true");
  EXPECT_EQ(run("field RunGhost.timeText").rfind("Ghost ", 0), 0u);
  const float startZ = 6.f;  // course 1's start point
  // The player waits; the ghost drives on along the straight, and stops at the finish.
  ASSERT_EQ(run("seconds 2"), "ok");
  std::string now = run("car ghost");
  std::istringstream in(now);
  std::string w;
  float x, y, z;
  in >> w >> x >> y >> z;
  EXPECT_NEAR(x, 0.f, 1.f);
  EXPECT_GT(z, startZ + 5.f);
  // The hatchback is slower than the pickup: its finish keeps the pickup's ghost.
  finish();
  EXPECT_EQ(run("gets RunGhost1"), kept);

  // The supercar is faster: its finish is the course's ghost now.
  start(6);
  finish();
  const std::string faster = run("gets RunGhost1");
  EXPECT_EQ(faster.rfind("ghost 1 6 ", 0), 0u) << faster;
  start(1);
  EXPECT_LT(value(run("car ghost"), "time"), time);
}

TEST_F(RunGhostFlow, TheSettingHidesTheGhost) {
  start(2);
  finish();
  ASSERT_EQ(run("set RunGhostOff 1"), "ok");
  start(2);
  EXPECT_EQ(run("car ghost"), "none");
  EXPECT_EQ(run("active RunGhost.timeBox"), "false");
  ASSERT_EQ(run("set RunGhostOff 0"), "ok");
  start(2);
  EXPECT_NE(run("car ghost"), "none");
}

TEST_F(RunGhostFlow, AKeptGhostThatIsNoGoodPathIsLeftUnusedAndReplaced) {
  for (const char* bad :
       {"ghost 1 2 5000 3;0 0 0 0;1 1 1 1;2 2 2 2", "ghost 1 2 100 2;0 0 0", "rubbish"}) {
    SCOPED_TRACE(bad);
    ASSERT_EQ(run(std::string("sets RunGhost1 ") + bad), "ok");
    run("log");
    start(3);
    EXPECT_EQ(run("car ghost"), "none");
    EXPECT_NE(run("log").find("the ghost of course 1 is not used"), std::string::npos);
    finish();
    EXPECT_EQ(run("gets RunGhost1").rfind("ghost 1 3 ", 0), 0u);
  }
}

}  // namespace
