// The game playing itself over the real binary: fps-game --headless --autoplay N.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "app/game_binary.h"
#include "tests/support/run_game.h"

namespace {

using app_test::Played;
using app_test::runGame;
using test_support::TempDir;

const std::regex kMissionLine(
    R"(mission (\d+): mode ([012]) level (\d+) (completed|failed), earning (\d+), )"
    R"(balance (\d+), unlocked (\d+), \d+\.\d s)");
const std::regex kSummaryLine(
    R"(autoplay: (\d+) missions, (\d+) completed, (\d+) failed, (\d+) given up, earning (\d+), )"
    R"(balance (\d+), \d+\.\d s of game time, \d+\.\d s of wall time)");

Played autoplay(const TempDir& dir, const std::string& arguments) {
  return runGame(dir.path(), "--headless --autoplay " + arguments);
}

// The output without its one varying figure, the wall time.
std::vector<std::string> withoutWallTime(std::vector<std::string> lines) {
  for (std::string& l : lines) l = std::regex_replace(l, std::regex(R"(, [\d.]+ s of wall time)"), "");
  return lines;
}

TEST(Autoplay, PlaysMissionsThatPayAndUnlockWithOneLineEachAndASummary) {
  TempDir dir;
  Played r = autoplay(dir, "3 --store :memory: --seed 1");
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 4u) << r.err;

  int completed = 0, failed = 0, earned = 0, balance = 0;
  bool paidAndUnlocked = false;
  for (int i = 0; i < 3; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.lines[i], m, kMissionLine)) << r.lines[i];
    EXPECT_EQ(std::stoi(m[1]), i + 1);
    const int level = std::stoi(m[3]), earning = std::stoi(m[5]), unlocked = std::stoi(m[7]);
    EXPECT_EQ(std::stoi(m[6]), balance + earning) << "the balance grows by what was earned";
    balance = std::stoi(m[6]);
    earned += earning;
    if (m[4] == "completed") {
      ++completed;
      paidAndUnlocked = paidAndUnlocked || (earning == 500 && unlocked == level + 1);
    } else {
      ++failed;
      EXPECT_EQ(earning, 0);
    }
  }
  EXPECT_TRUE(paidAndUnlocked) << "no completed mission paid 500 and opened the next level";

  std::smatch s;
  ASSERT_TRUE(std::regex_match(r.lines[3], s, kSummaryLine)) << r.lines[3];
  EXPECT_EQ(std::stoi(s[1]), 3);
  EXPECT_EQ(std::stoi(s[2]), completed);
  EXPECT_EQ(std::stoi(s[3]), failed);
  EXPECT_EQ(std::stoi(s[4]), 0);
  EXPECT_EQ(std::stoi(s[5]), earned);
  EXPECT_EQ(std::stoi(s[6]), balance);
}

TEST(Autoplay, TheSameSeedPlaysTheSameGame) {
  TempDir dir;
  Played a = autoplay(dir, "2 --store :memory: --seed 7");
  Played b = autoplay(dir, "2 --store :memory: --seed 7");
  ASSERT_EQ(a.code, 0) << a.err;
  ASSERT_EQ(b.code, 0) << b.err;
  ASSERT_EQ(a.lines.size(), 3u);
  EXPECT_EQ(withoutWallTime(a.lines), withoutWallTime(b.lines));
}

TEST(Autoplay, AGivenStoreKeepsTheProgressForTheNextRun) {
  TempDir dir;
  const std::string store = "--store '" + (dir.path() / "save.db").string() + "' --seed 1";
  Played first = autoplay(dir, "1 " + store);
  Played second = autoplay(dir, "1 " + store);
  ASSERT_EQ(first.code, 0) << first.err;
  ASSERT_EQ(second.code, 0) << second.err;
  std::smatch f, s;
  ASSERT_TRUE(std::regex_match(first.lines.at(0), f, kMissionLine)) << first.lines.at(0);
  ASSERT_TRUE(std::regex_match(second.lines.at(0), s, kMissionLine)) << second.lines.at(0);
  // The balance carries over, less what the armoury was paid on the way.
  int spent = 0;
  const std::regex bought(R"(bought weapon \d+ for (\d+))");
  for (std::sregex_iterator i(second.err.begin(), second.err.end(), bought), end; i != end; ++i)
    spent += std::stoi((*i)[1]);
  EXPECT_EQ(std::stoi(s[6]), std::stoi(f[6]) - spent + std::stoi(s[5])) << second.err;
  if (f[4] == "completed") {
    EXPECT_EQ(std::stoi(s[3]), std::stoi(f[3]) + 1) << "the next run plays the level opened";
  }
}

TEST(Autoplay, ABadNumberOfMissionsIsRefusedAsABadCommandLine) {
  TempDir dir;
  for (const char* bad : {"0", "-1", "three", "2.5", "''", "1000001", "3x"}) {
    Played r = autoplay(dir, std::string(bad) + " --store :memory:");
    EXPECT_EQ(r.code, 2) << bad;
    EXPECT_THAT(r.err, ::testing::HasSubstr("--autoplay needs")) << bad;
    EXPECT_TRUE(r.lines.empty()) << bad;
  }
  Played missing = runGame(dir.path(), "--headless --store :memory: --autoplay");
  EXPECT_EQ(missing.code, 2);
  EXPECT_THAT(missing.err, ::testing::HasSubstr("--autoplay needs a value"));
  Played withScript = runGame(dir.path(), "--headless --store :memory: --autoplay 1 --script -");
  EXPECT_EQ(withScript.code, 2);
  EXPECT_THAT(withScript.err, ::testing::HasSubstr("takes no --script"));
}

// Enemies that neither die nor hurt, in a copy of the game's scenes: no mission can end.
void makeEnemiesInvulnerable(nlohmann::json& node) {
  if (node.is_object() && node.value("type", "") == "EnemyAgent") {
    node["hitPoints"] = 1e9;
    node["damage"] = 0;
  }
  if (node.is_structured())
    for (auto& child : node) makeEnemiesInvulnerable(child);
}

TEST(Autoplay, AMissionThatCannotEndIsGivenUpThroughThePausePanelAndPlayGoesOn) {
  namespace fs = std::filesystem;
  TempDir dir;
  const fs::path scenes = dir.path() / "scenes";
  fs::copy(FPS_SCENES_DIR, scenes);
  nlohmann::json scene;
  std::ifstream(scenes / "game_play.json") >> scene;
  makeEnemiesInvulnerable(scene);
  std::ofstream(scenes / "game_play.json") << scene.dump(1);

  Played r = autoplay(dir, "2 --store :memory: --scenes '" + scenes.string() + "'");
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 3u) << r.err;
  EXPECT_THAT(r.lines[0], ::testing::MatchesRegex(
                              "mission 1: mode 0 level 1 given up \\(too long\\), earning 0, "
                              "balance 0, unlocked 1, 180\\.0 s"));
  EXPECT_THAT(r.err, ::testing::HasSubstr("mission given up after 180.0 s of game time"));
  EXPECT_THAT(r.err, ::testing::Not(::testing::HasSubstr("could not be pressed")));
  // The next visit starts the next mode, which this copy left alone.
  EXPECT_THAT(r.lines[1], ::testing::StartsWith("mission 2: mode 1 level 1 "));
  EXPECT_THAT(r.lines[2], ::testing::HasSubstr("1 given up"));
}

}  // namespace
