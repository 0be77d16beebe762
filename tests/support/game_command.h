// The command that starts the game's binary: the binary itself, or, when the tests were
// cross-built for another CPU, the emulator that runs it and then the binary.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

// True when the game's binary runs under an emulator (a cross-built suite).
inline bool gameEmulated() {
#ifdef FPS_GAME_EMULATOR
  return true;
#else
  return false;
#endif
}

// The program and its leading arguments; the game's own arguments go after them. With
// FPS_GAME_HOST and FPS_GAME_LIBRARY in the environment, the game's shared-library form run by
// its host program, as a phone runs it (tests/host/main_host.cpp).
inline std::vector<std::string> gameCommand() {
  std::vector<std::string> command;
#ifdef FPS_GAME_EMULATOR
  std::istringstream words(FPS_GAME_EMULATOR);
  for (std::string w; words >> w;) command.push_back(w);
#endif
  const char* host = std::getenv("FPS_GAME_HOST");
  const char* library = std::getenv("FPS_GAME_LIBRARY");
  if (host && *host && library && *library) {
    command.push_back(host);
    command.push_back(library);
  } else {
    command.push_back(FPS_GAME_BINARY);
  }
  return command;
}

}  // namespace test_support
