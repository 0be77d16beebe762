// The trip to the background makes the store durable: a game killed there (as a phone kills
// an app in the background, without a word) reopens with the values of that moment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/save_store.h"
#include "tests/support/game_command.h"
#include "tests/support/run_game.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

TEST(Background, AGameKilledThereReopensWithTheCheckpointsValues) {
  std::string tmpl = (fs::temp_directory_path() / "fps-background-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  const std::string store = (dir / "save.db").string();

  test_support::Session game;
  std::vector<std::string> command = test_support::gameCommand();
  for (const std::string& a : {std::string("--headless"), std::string("--store"), store,
                               std::string("--script"), std::string("-")})
    command.push_back(a);
  ASSERT_TRUE(game.start(command));
  for (const char* c : {"set Level 1", "load GamePlay", "frames 2"}) ASSERT_EQ(game.ask(c), "ok");
  // Written after the last frame: only the checkpoint can have put them on disk.
  ASSERT_EQ(game.ask("set TotalEarning 4321"), "ok");
  ASSERT_EQ(game.ask("sets Checkpoint before the kill"), "ok");
  ASSERT_EQ(game.ask("background"), "ok");
  ASSERT_EQ(game.ask("timescale"), "0");
  game.kill();

  std::vector<std::string> log;
  auto reopened = engine::SqliteStore::open(store, [&](const std::string& l) { log.push_back(l); });
  EXPECT_EQ(reopened->getInt("TotalEarning"), 4321);
  EXPECT_EQ(reopened->getString("Checkpoint"), "before the kill");
  EXPECT_EQ(reopened->getInt("Level"), 1);
  EXPECT_TRUE(log.empty()) << log.front();
  reopened.reset();
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
