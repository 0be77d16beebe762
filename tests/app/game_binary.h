// Runs the real game binary headless over the real scenes with a driver script, for the tests
// that play the game from outside.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/game_command.h"

extern char** environ;

namespace app_test {

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The non-empty pieces of `text` between `sep`s.
inline std::vector<std::string> splitOn(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(text);
  while (std::getline(in, item, sep))
    if (!item.empty()) out.push_back(item);
  return out;
}

struct Played {
  int code = -1;
  std::string out, err;
  std::vector<std::string> lines;  // one answer per command, an empty answer included
};

// fps-game --headless --store STORE (:memory: unless given) --seed 1 over the real scenes, `setup`
// and then `script` as its commands. The answers to `setup` must all be "ok" and are left out of `lines`.
inline Played play(const std::string& script, const std::string& setup = "",
                   const std::string& store = ":memory:") {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "fps-play-XXXXXX").string();
  Played r;
  if (!mkdtemp(tmpl.data())) {
    ADD_FAILURE() << "mkdtemp failed";
    return r;
  }
  fs::path dir = tmpl;
  std::string scriptPath = (dir / "script.txt").string(), outPath = (dir / "stdout").string(),
              errPath = (dir / "stderr").string();
  std::ofstream(scriptPath, std::ios::binary) << setup << script;
  std::vector<std::string> args = test_support::gameCommand();
  for (const std::string& a : {std::string("--headless"), std::string("--store"), store,
                               std::string("--seed"), std::string("1"), std::string("--script")})
    args.push_back(a);
  args.push_back(scriptPath);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid)
      r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&fa);
  r.out = readFile(outPath);
  r.err = readFile(errPath);
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) r.lines.push_back(line);
  const size_t setupLines = splitOn(setup, '\n').size();
  for (size_t i = 0; i < setupLines && i < r.lines.size(); ++i)
    EXPECT_EQ(r.lines[i], "ok") << "setup line " << i;
  const auto answered = static_cast<std::ptrdiff_t>(std::min(setupLines, r.lines.size()));
  r.lines.erase(r.lines.begin(), r.lines.begin() + answered);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return r;
}

// Runs fps-game with `arguments` (already quoted for the shell), standard input empty; files
// it needs can be put in `dir` beforehand.
inline Played runGame(const std::filesystem::path& dir, const std::string& arguments) {
  Played r;
  std::string command;
  for (const std::string& word : test_support::gameCommand()) command += "'" + word + "' ";
  command += arguments +
                              " </dev/null 2>'" + (dir / "err.txt").string() + "'";
  if (FILE* out = popen(command.c_str(), "r")) {
    std::string text;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
    const int status = pclose(out);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) r.lines.push_back(line);
  }
  std::ifstream err(dir / "err.txt", std::ios::binary);
  std::stringstream e;
  e << err.rdbuf();
  r.err = e.str();
  return r;
}

}  // namespace app_test
