/*
 * Picks the platform's base folder, then has usable() create and test it, so a returned path has
 * passed both steps.
 */
#include "platform/data_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#ifdef __ANDROID__
#include <SDL.h>
#endif

namespace platform {

namespace {

namespace fs = std::filesystem;

std::optional<std::string> usable(const fs::path& dir, std::string& why) {
  std::error_code ec;
  // An existing folder is no error here, and missing parents are made as well.
  fs::create_directories(dir, ec);
  if (ec) {
    why = "cannot make the folder " + dir.string() + ": " + ec.message();
    return std::nullopt;
  }
  if (!fs::is_directory(dir, ec)) {
    why = dir.string() + " is not a folder";
    return std::nullopt;
  }
  // Creating files in a folder takes search permission as well as write permission.
  if (access(dir.c_str(), W_OK | X_OK) != 0) {
    why = "cannot write in the folder " + dir.string();
    return std::nullopt;
  }
  return dir.string();
}

}  // namespace

std::optional<std::string> userDataDir(std::string& why) {
#ifdef __ANDROID__
  const char* internal = SDL_AndroidGetInternalStoragePath();
  if (!internal || !*internal) {
    why = std::string("the app's private folder is not known (") + SDL_GetError() + ")";
    return std::nullopt;
  }
  return usable(internal, why);
#else
  // With HOME=/home/u and no XDG_DATA_HOME the result is /home/u/.local/share/fps-game. Testing
  // the first character for '/' also turns away an empty variable.
  fs::path base;
  // The XDG rules ignore a relative XDG_DATA_HOME, which would otherwise land in the working
  // folder.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/')
    base = x;
  else if (const char* h = std::getenv("HOME"); h && *h == '/')
    base = fs::path(h) / ".local" / "share";
  else {
    why = "neither XDG_DATA_HOME nor HOME names a folder";
    return std::nullopt;
  }
  return usable(base / "fps-game", why);
#endif
}

}  // namespace platform
