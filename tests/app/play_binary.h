// Runs the real game binary: a driver script played with fps-game --headless --store :memory:
// --seed 1, or any other command line; its answers one per line.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace app_test {

struct Played {
  int code = -1;
  std::vector<std::string> lines;  // one answer per command
  std::string err;                 // what the binary wrote on standard error
};

// Runs fps-game with `arguments` (already quoted for the shell), standard input empty; files
// it needs can be put in `dir` beforehand.
inline Played runGame(const std::filesystem::path& dir, const std::string& arguments) {
  Played r;
  const std::string command = "'" + std::string(FPS_GAME_BINARY) + "' " + arguments +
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

// A fresh folder for one run, removed with this object.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "fps-play-XXXXXX").string();
    if (mkdtemp(tmpl.data()))
      path = tmpl;
    else
      ADD_FAILURE() << "mkdtemp failed";
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

inline Played play(const std::string& script) {
  TempDir dir;
  if (dir.path.empty()) return {};
  std::ofstream(dir.path / "script.txt", std::ios::binary) << script;
  return runGame(dir.path, "--headless --store :memory: --seed 1 --script '" +
                               (dir.path / "script.txt").string() + "'");
}

}  // namespace app_test
