#include "platform/data_dir.h"

#include <cstdlib>
#include <filesystem>

namespace platform {

std::string userDataDir() {
  namespace fs = std::filesystem;
  fs::path base;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
    base = x;
  else if (const char* h = std::getenv("HOME"); h && *h)
    base = fs::path(h) / ".local" / "share";
  else
    return ".";
  fs::path dir = base / "fps-game";
  std::error_code ec;
  fs::create_directories(dir, ec);
  return ec ? std::string(".") : dir.string();
}

}  // namespace platform
