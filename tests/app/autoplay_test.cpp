// The game playing itself over the real binary: fps-game --headless --autoplay N.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/run_game.h"
#include "tests/support/steps.h"

namespace {

using test_support::Answers;
using test_support::checkLines;
using test_support::inspectedBy;
using test_support::Run;
using test_support::TempDir;

// Groups: 1 number, 2 mode, 3 level, 4 outcome, 5 earning, 6 balance, 7 unlocked. The time is
// matched but not captured. A mission given up does not fit this pattern, so a test using it also
// rules that outcome out.
const std::regex kMissionLine(
    R"(mission (\d+): mode ([012]) level (\d+) (completed|failed), earning (\d+), )"
    R"(balance (\d+), unlocked (\d+), \d+\.\d s)");
// Groups: 1 missions, 2 completed, 3 failed, 4 given up, 5 earning, 6 balance.
const std::regex kSummaryLine(
    R"(autoplay: (\d+) missions, (\d+) completed, (\d+) failed, (\d+) given up, earning (\d+), )"
    R"(balance (\d+), \d+\.\d s of game time, \d+\.\d s of wall time)");

// fps-game --headless --autoplay with `arguments` after.
Run autoplay(const TempDir& dir, std::vector<std::string> arguments) {
  // Goes in front, so that the first of `arguments` becomes the value of --autoplay.
  arguments.insert(arguments.begin(), {"--headless", "--autoplay"});
  return test_support::runGame(arguments, dir.path());
}

// The output without its one varying figure, the wall time.
std::vector<std::string> withoutWallTime(std::vector<std::string> lines) {
  // The game time stays in the line, since it has to be the same for the same seed.
  for (std::string& l : lines)
    l = std::regex_replace(l, std::regex(R"(, [\d.]+ s of wall time)"), "");
  return lines;
}

TEST(Autoplay, PlaysMissionsThatPayAndUnlockWithOneLineEachAndASummary) {
  TempDir dir;
  test_support::Run r = autoplay(dir, {"3", "--store", ":memory:", "--seed", "1"});
  ASSERT_EQ(r.code, 0) << r.err;

  // Running totals shared by reference: each mission line is checked against the balance the line
  // before left, and the summary against the sums.
  int completed = 0, failed = 0, earned = 0, balance = 0;
  bool paidAndUnlocked = false;
  auto mission = [&](int number) {
    // `number` is captured by value because the check outlives this call of mission(), while the
    // totals are captured by reference to carry over from line to line.
    return inspectedBy([&, number](const std::string& line, const Answers&) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(line, m, kMissionLine));
      EXPECT_EQ(std::stoi(m[1]), number);
      const int level = std::stoi(m[3]), earning = std::stoi(m[5]), unlocked = std::stoi(m[7]);
      EXPECT_EQ(std::stoi(m[6]), balance + earning) << "the balance grows by what was earned";
      balance = std::stoi(m[6]);
      earned += earning;
      if (m[4] == "completed") {
        ++completed;
        // One such mission is enough and the flag then stays set: for example level 1 completed,
        // earning 500, unlocked 2.
        paidAndUnlocked = paidAndUnlocked || (earning == 500 && unlocked == level + 1);
      } else {
        ++failed;
        EXPECT_EQ(earning, 0);
      }
    });
  };
  auto summary = inspectedBy([&](const std::string& line, const Answers&) {
    std::smatch s;
    ASSERT_TRUE(std::regex_match(line, s, kSummaryLine));
    EXPECT_EQ(std::stoi(s[1]), 3);
    EXPECT_EQ(std::stoi(s[2]), completed);
    EXPECT_EQ(std::stoi(s[3]), failed);
    EXPECT_EQ(std::stoi(s[4]), 0);
    EXPECT_EQ(std::stoi(s[5]), earned);
    EXPECT_EQ(std::stoi(s[6]), balance);
  });
  // The order matters: the summary compares with totals that the three mission checks have filled
  // in.
  checkLines(r.lines, {mission(1), mission(2), mission(3), summary}, r.err);
  EXPECT_TRUE(paidAndUnlocked) << "no completed mission paid 500 and opened the next level";
}

TEST(Autoplay, TheSameSeedPlaysTheSameGame) {
  TempDir dir;
  // Each run gets its own store in memory, so the second does not start from the first one's
  // progress.
  test_support::Run a = autoplay(dir, {"2", "--store", ":memory:", "--seed", "7"});
  test_support::Run b = autoplay(dir, {"2", "--store", ":memory:", "--seed", "7"});
  ASSERT_EQ(a.code, 0) << a.err;
  ASSERT_EQ(b.code, 0) << b.err;
  // Two missions and the summary.
  ASSERT_EQ(a.lines.size(), 3u);
  EXPECT_EQ(withoutWallTime(a.lines), withoutWallTime(b.lines));
}

TEST(Autoplay, AGivenStoreKeepsTheProgressForTheNextRun) {
  TempDir dir;
  // A file and not ":memory:", so both runs share one store; the seed is the same as well.
  const std::vector<std::string> store = {"--store", (dir.path() / "save.db").string(), "--seed",
                                          "1"};
  std::vector<std::string> once = {"1"};
  once.insert(once.end(), store.begin(), store.end());
  test_support::Run first = autoplay(dir, once);
  test_support::Run second = autoplay(dir, once);
  ASSERT_EQ(first.code, 0) << first.err;
  ASSERT_EQ(second.code, 0) << second.err;
  // A mission line and the summary, each run.
  std::smatch f, s;
  // An smatch holds iterators into the matched line and no copy of it, so f and s are usable while
  // that line lives.
  auto missionLine = [](std::smatch& m) {
    return inspectedBy([&m](const std::string& line, const Answers&) {
      ASSERT_TRUE(std::regex_match(line, m, kMissionLine));
    });
  };
  checkLines(first.lines, {missionLine(f), test_support::any()}, first.err);
  checkLines(second.lines, {missionLine(s), test_support::any()}, second.err);
  // A failed ASSERT inside the lambda leaves the lambda and not the test, so an empty match has to
  // stop the test here, before its groups are read as numbers.
  ASSERT_FALSE(f.empty() || s.empty());
  // The balance carries over, less what the armoury was paid on the way.
  int spent = 0;
  // Purchases are reported on the error output, so they are summed from there.
  const std::regex bought(R"(bought weapon \d+ for (\d+))");
  for (std::sregex_iterator i(second.err.begin(), second.err.end(), bought), end; i != end; ++i)
    spent += std::stoi((*i)[1]);
  // For example, 500 after the first run, nothing spent and 500 earned in the second give 1000.
  EXPECT_EQ(std::stoi(s[6]), std::stoi(f[6]) - spent + std::stoi(s[5])) << second.err;
  // A failed mission opens no new level, so the step to the next one is expected after a completed
  // one alone.
  if (f[4] == "completed") {
    EXPECT_EQ(std::stoi(s[3]), std::stoi(f[3]) + 1) << "the next run plays the level opened";
  }
}

TEST(Autoplay, ABadNumberOfMissionsIsRefusedAsABadCommandLine) {
  TempDir dir;
  // Zero, negative, a word, a fraction, empty, too large, and a number with something after it:
  // each has to end with code 2 and no output lines.
  for (const char* bad : {"0", "-1", "three", "2.5", "", "1000001", "3x"}) {
    test_support::Run r = autoplay(dir, {bad, "--store", ":memory:"});
    EXPECT_EQ(r.code, 2) << bad;
    EXPECT_THAT(r.err, ::testing::HasSubstr("--autoplay needs")) << bad;
    EXPECT_TRUE(r.lines.empty()) << bad;
  }
  // Calls runGame directly, because --autoplay must stand last to have no value after it, and
  // autoplay() puts it in front.
  test_support::Run missing =
      test_support::runGame({"--headless", "--store", ":memory:", "--autoplay"}, dir.path());
  EXPECT_EQ(missing.code, 2);
  EXPECT_THAT(missing.err, ::testing::HasSubstr("--autoplay needs a value"));
  test_support::Run withScript = test_support::runGame(
      {"--headless", "--store", ":memory:", "--autoplay", "1", "--script", "-"}, dir.path());
  EXPECT_EQ(withScript.code, 2);
  EXPECT_THAT(withScript.err, ::testing::HasSubstr("takes no --script"));
}

// Enemies that neither die nor hurt, in a copy of the game's scenes: no mission can end.
void makeEnemiesInvulnerable(nlohmann::json& node) {
  // The test for an object comes first, since json's value() throws on other kinds of node.
  if (node.is_object() && node.value("type", "") == "EnemyAgent") {
    node["hitPoints"] = 1e9;
    node["damage"] = 0;
  }
  // Goes down through objects and arrays alike, so enemies nested at any depth are reached; plain
  // values end the recursion.
  if (node.is_structured())
    for (auto& child : node) makeEnemiesInvulnerable(child);
}

// With neither side able to win, the time limit of 180 s has to end the mission, and the autoplay
// must get out through the pause panel and start another.
TEST(Autoplay, AMissionThatCannotEndIsGivenUpThroughThePausePanelAndPlayGoesOn) {
  namespace fs = std::filesystem;
  TempDir dir;
  const fs::path scenes = dir.path() / "scenes";
  fs::copy(FPS_SCENES_DIR, scenes);
  nlohmann::json scene;
  std::ifstream(scenes / "game_play.json") >> scene;
  makeEnemiesInvulnerable(scene);
  // The copy is written back before the game starts; game_play.json is the scene the first mission
  // plays, and the other scenes keep their normal enemies.
  std::ofstream(scenes / "game_play.json") << scene.dump(1);

  test_support::Run r = autoplay(dir, {"2", "--store", ":memory:", "--scenes", scenes.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  checkLines(
      r.lines,
      {test_support::matchesRegex("mission 1: mode 0 level 1 given up \\(too long\\), earning 0, "
                                  "balance 0, unlocked 1, 180\\.0 s"),
       // The next visit starts the next mode, which this copy left alone.
       test_support::startsWith("mission 2: mode 1 level 1 "),
       test_support::contains("1 given up")},
      r.err);
  EXPECT_THAT(r.err, ::testing::HasSubstr("mission given up after 180.0 s of game time"));
  EXPECT_THAT(r.err, ::testing::Not(::testing::HasSubstr("could not be pressed")));
}

}  // namespace
