// The real binary in a real window: under Xvfb (a software OpenGL ES) it must draw frames and
// write a screenshot of the right size that is not one flat colour. Skipped without xvfb-run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "tests/platform/png_reader.h"
#include "tests/support/game_command.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
  return false;
}

std::string readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct Outcome {
  int code = -1;
  bool timedOut = false;
  std::string err;
};

// Runs the command in a process group of its own, so that on a timeout Xvfb goes too.
Outcome runBounded(std::vector<std::string> args, const fs::path& dir, std::chrono::seconds limit) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.rfind("SDL_VIDEODRIVER=", 0) && v.rfind("SDL_AUDIODRIVER=", 0) &&
        v.rfind("ASAN_OPTIONS=", 0))
      env.push_back(v);
  }
  env.push_back("SDL_VIDEODRIVER=x11");
  env.push_back("SDL_AUDIODRIVER=dummy");
  // SDL unloads the X and EGL libraries at its end, and the leak checker can then no longer tell
  // their allocations from ours (nor be told to skip them); the unit tests check our own.
  env.push_back("ASAN_OPTIONS=detect_leaks=0");
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::string err = (dir / "stderr").string();
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  Outcome r;
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (spawned != 0) {
    r.err = "cannot start " + args[0];
    return r;
  }
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 || std::chrono::steady_clock::now() > deadline) {
      r.timedOut = done >= 0;
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!r.timedOut) r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.err = readFile(err);
  return r;
}

class WindowSmoke : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!onPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    if (test_support::gameEmulated())
      GTEST_SKIP() << "the window needs a display and a GL driver of the game's own CPU; "
                      "the emulated run covers the headless suite only";
    std::string tmpl = (fs::temp_directory_path() / "fps-window-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

TEST_P(WindowSmoke, DrawsFramesAndWritesTheScreenshot) {
  std::string shot = (dir_ / "out.png").string();
  Outcome r =
      runBounded({"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", FPS_GAME_BINARY, "--store",
                  ":memory:", "--scene", GetParam(), "--frames", "30", "--screenshot", shot},
                 dir_, std::chrono::seconds(240));
  ASSERT_FALSE(r.timedOut) << "the window run did not end within 240 s\n" << r.err;
  ASSERT_EQ(r.code, 0) << r.err;
  // No fallback to the headless runner: the window really opened.
  EXPECT_EQ(r.err.find("headless runner"), std::string::npos) << r.err;

  platform_test::DecodedPng png = platform_test::decodePngFile(shot);
  ASSERT_TRUE(png.ok) << png.why << "\n" << r.err;
  EXPECT_EQ(png.width, 1280u);
  EXPECT_EQ(png.height, 720u);
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 2 < png.pixels.size() && colours.size() < 16; i += 3 * 97)
    colours.insert(png.pixels[i] << 16 | png.pixels[i + 1] << 8 | png.pixels[i + 2]);
  EXPECT_GE(colours.size(), 3u) << "the screenshot is (nearly) one flat colour";
}

// The splash (widgets only) and a mission (the 3D world under the widgets).
INSTANTIATE_TEST_SUITE_P(Scenes, WindowSmoke, ::testing::Values("Splash", "GamePlay"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
