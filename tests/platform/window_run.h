// Runs the game's binary (or any program) in a window under Xvfb, bounded in time, for the tests
// that look at real frames. The running itself is the tests' one process runner.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_game.h"

namespace platform_test {

namespace fs = std::filesystem;
using test_support::onPath;
using test_support::readFile;

struct Outcome {
  int code = -1;
  bool timedOut = false;
  std::string err;  // standard output, then standard error
};

// Runs the command in a process group of its own, so that on a timeout Xvfb goes too.
// `extraEnv` entries ("NAME=value") are added to the environment.
inline Outcome runBounded(std::vector<std::string> args, const fs::path& dir,
                          std::chrono::seconds limit, const std::vector<std::string>& extraEnv = {}) {
  // SDL unloads the X and EGL libraries at its end, and the leak checker can then no longer tell
  // their allocations from ours (nor be told to skip them); the unit tests check our own.
  std::vector<std::string> env = {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                  "ASAN_OPTIONS=detect_leaks=0"};
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  test_support::Run run = test_support::runProgram(std::move(args), dir, limit, env);
  return {run.code, run.timedOut, run.out + run.err};
}

}  // namespace platform_test
