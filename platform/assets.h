// The game's packaged files (scenes, the font, their licences), read only through SDL's file
// abstraction: on a phone they are the APK's assets, which SDL_RWFromFile opens by a relative name;
// on the desktop they are the asset folder the build lays out (build/<preset>/assets).
#pragma once

#include <string>
#include <vector>

#include "engine/scene_catalogue.h"

namespace platform {

// The asset root: "" in an APK, else the build's asset folder with a trailing '/'.
const std::string& assetRoot();
// An asset's name under the root ("scenes/catalogue.txt", "fonts/DejaVuSans.ttf") as SDL opens it.
std::string assetPath(const std::string& name);

// Reads a whole file through SDL_RWops, at most `maxBytes`. False with a message that names the
// file in `error` (missing, unreadable, too large).
bool readThroughSdl(const std::string& path, std::string& bytes, std::string& error,
                    size_t maxBytes);

// The game's scene files: the catalogue and a reader for the folder `dir` ("" for the asset
// root's scenes/). A folder on this machine without a catalogue file (one given with --scenes) is
// listed instead; the packaged scenes always have theirs. False with the reason in `error` when
// neither is there.
struct SceneFiles {
  std::string dir;  // as shown in messages
  engine::SceneCatalogue catalogue;
  engine::SceneFileReader read;
};
bool openSceneFiles(const std::string& dir, SceneFiles& out, std::string& error);

}  // namespace platform
