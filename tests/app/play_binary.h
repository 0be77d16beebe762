// Plays a driver script over the real game binary: fps-game --headless --store :memory: --seed 1,
// its answers one per line.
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

// `store` is the store file the binary opens; ":memory:" keeps nothing.
inline Played play(const std::string& script, const std::string& store = ":memory:") {
  namespace fs = std::filesystem;
  Played r;
  std::string tmpl = (fs::temp_directory_path() / "fps-play-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    ADD_FAILURE() << "mkdtemp failed";
    return r;
  }
  const fs::path dir = tmpl;
  std::ofstream(dir / "script.txt", std::ios::binary) << script;
  const std::string command = "'" + std::string(FPS_GAME_BINARY) + "' --headless --store '" +
                              store + "' --seed 1 --script '" + (dir / "script.txt").string() +
                              "' </dev/null 2>'" + (dir / "err.txt").string() + "'";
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
  std::error_code ec;
  fs::remove_all(dir, ec);
  return r;
}

}  // namespace app_test
