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

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The game with pipes on standard input and output.
struct Running {
  pid_t pid = -1;
  int in = -1, out = -1;
  std::string pending;

  bool start(const std::vector<std::string>& args) {
    int toGame[2], fromGame[2];
    if (pipe(toGame) != 0 || pipe(fromGame) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, toGame[0], 0);
    posix_spawn_file_actions_adddup2(&fa, fromGame[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&fa, toGame[1]);
    posix_spawn_file_actions_addclose(&fa, fromGame[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int r = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(toGame[0]);
    close(fromGame[1]);
    in = toGame[1];
    out = fromGame[0];
    return r == 0;
  }

  // Sends one command and waits (at most a minute) for its answer line.
  std::string ask(const std::string& command) {
    std::string line = command + "\n";
    if (write(in, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "(closed)";
    for (;;) {
      if (size_t nl = pending.find('\n'); nl != std::string::npos) {
        std::string answer = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        return answer;
      }
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, 60000) <= 0) return "(no answer)";
      char buf[512];
      ssize_t n = read(out, buf, sizeof buf);
      if (n <= 0) return "(closed)";
      pending.append(buf, static_cast<size_t>(n));
    }
  }

  void kill() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    if (in >= 0) close(in);
    if (out >= 0) close(out);
    in = out = -1;
  }
  ~Running() { kill(); }
};

TEST(Background, AGameKilledThereReopensWithTheCheckpointsValues) {
  std::string tmpl = (fs::temp_directory_path() / "fps-background-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  const std::string store = (dir / "save.db").string();

  Running game;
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
