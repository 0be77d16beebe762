#include "platform/assets.h"

#include <SDL.h>

#include <memory>

#ifndef __ANDROID__
#include <filesystem>
#endif

#ifndef FPS_ASSET_ROOT
#define FPS_ASSET_ROOT ""  // the build's asset folder (CMake sets it; "" in an APK)
#endif

namespace platform {

namespace {

struct RwCloser {
  void operator()(SDL_RWops* rw) const { SDL_RWclose(rw); }
};

std::string withSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

const std::string& assetRoot() {
#ifdef __ANDROID__
  static const std::string root;  // SDL opens relative names from the APK's assets
#else
  static const std::string root = withSlash(FPS_ASSET_ROOT);
#endif
  return root;
}

std::string assetPath(const std::string& name) {
  return assetRoot() + name;
}

bool readThroughSdl(const std::string& path, std::string& bytes, std::string& error,
                    size_t maxBytes) {
  std::unique_ptr<SDL_RWops, RwCloser> rw(SDL_RWFromFile(path.c_str(), "rb"));
  if (!rw) {
    error = path + ": cannot open the file (" + SDL_GetError() + ")";
    return false;
  }
  Sint64 size = SDL_RWsize(rw.get());
  if (size > static_cast<Sint64>(maxBytes)) {
    error = path + ": the file is too large (" + std::to_string(size) + " bytes)";
    return false;
  }
  std::string data;
  if (size > 0) {
    // Straight into the text at its known size: growing it piece by piece costs more than the
    // read (each step a fresh block of memory, touched page by page, and a copy).
    // The scene parser's slack after the bytes (engine::kSceneFileSlack) costs nothing here.
    data.reserve(static_cast<size_t>(size) + engine::kSceneFileSlack);
    data.resize(static_cast<size_t>(size));
    size_t got = 0;
    while (got < data.size()) {
      size_t n = SDL_RWread(rw.get(), data.data() + got, 1, data.size() - got);
      if (n == 0) break;
      got += n;
    }
    data.resize(got);
  }
  // A size of -1 (a stream that cannot tell) is read in pieces up to the limit, and so is what a
  // file grown since it was measured holds past its size.
  char buffer[64 * 1024];
  for (;;) {
    size_t n = SDL_RWread(rw.get(), buffer, 1, sizeof buffer);
    if (n == 0) break;
    if (data.size() + n > maxBytes) {
      error = path + ": the file is too large (over " + std::to_string(maxBytes) + " bytes)";
      return false;
    }
    data.append(buffer, n);
  }
  // SDL_RWread says 0 both at the end and on a failure; a known size tells them apart.
  if (size >= 0 && static_cast<Sint64>(data.size()) != size) {
    error = path + ": reading the file failed after " + std::to_string(data.size()) + " of " +
            std::to_string(size) + " bytes (" + SDL_GetError() + ")";
    return false;
  }
  bytes = std::move(data);
  return true;
}

bool openSceneFiles(const std::string& dir, SceneFiles& out, std::string& error) {
  const std::string folder = dir.empty() ? assetPath("scenes") : dir;
  const std::string prefix = withSlash(folder);
  SceneFiles files;
  files.dir = folder;
  files.read = [prefix](const std::string& file, std::string& bytes, std::string& why) {
    return readThroughSdl(prefix + file, bytes, why, engine::kMaxSceneFileBytes);
  };
  std::string text, why;
  const std::string catalogue = prefix + engine::kSceneCatalogueFile;
  if (readThroughSdl(catalogue, text, why, engine::kMaxSceneFileBytes)) {
    if (!engine::parseSceneCatalogue(text, catalogue, files.catalogue, error)) return false;
    out = std::move(files);
    return true;
  }
#ifndef __ANDROID__
  // A folder of the player's own (--scenes) needs no catalogue on a machine that can list it.
  if (!dir.empty()) {
    std::error_code ec;
    std::vector<std::string> names;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeError;
      if (std::filesystem::is_regular_file(it->path(), typeError))
        names.push_back(it->path().filename().string());
    }
    if (ec) {
      error = dir + ": cannot read the scene folder: " + ec.message();
      return false;
    }
    files.catalogue = engine::catalogueOfFiles(std::move(names), files.read);
    out = std::move(files);
    return true;
  }
#endif
  error = "no scene catalogue: " + why +
          (dir.empty() ? " (the build lays the assets out; build the fps_assets target)" : "");
  return false;
}

}  // namespace platform
