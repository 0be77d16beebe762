// Which scene lives in which file, and the one way a scene file's bytes are read.
//
// An app's packaged files cannot be listed (an APK's assets are not a folder), so the build writes
// a catalogue beside the scene files: one scene a line, its name, a tab, its file name relative to
// the catalogue's folder:
//
//   Game Play<TAB>game_play_run.json
//   MainMenu<TAB>main_menu.json
//
// Blank lines and lines starting with '#' are skipped. Scene names may hold spaces; neither field
// may be empty or hold a tab, and a file name may not climb out of the folder ("..", a leading
// '/').
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

struct SceneCatalogueEntry {
  std::string scene;  // the name the game loads it by (the file's "scene")
  std::string file;   // relative to the catalogue's folder
  bool operator==(const SceneCatalogueEntry&) const = default;
};
using SceneCatalogue = std::vector<SceneCatalogueEntry>;

// The catalogue's own file name, in the scene folder.
extern const char* const kSceneCatalogueFile;

// Scene files are small; a larger one is a mistake, not content.
constexpr size_t kMaxSceneFileBytes = 64u << 20;

// The spare room a reader leaves after a scene file's bytes (the text's capacity beyond its
// size): with it the JSON parser reads the text in place instead of copying it first.
constexpr size_t kSceneFileSlack = 64;

// Reads a scene file's (or the catalogue's) bytes by its name relative to the scene folder. False
// with a message that names the file in `error`. Every scene file the game loads is read through
// one of these.
using SceneFileReader =
    std::function<bool(const std::string& file, std::string& bytes, std::string& error)>;

// Parses a catalogue's text. False with "FILE:LINE: why" in `error` (`fileName` is for messages).
bool parseSceneCatalogue(const std::string& text, const std::string& fileName, SceneCatalogue& out,
                         std::string& error);
// The text parseSceneCatalogue reads back to the same entries.
std::string formatSceneCatalogue(const SceneCatalogue& catalogue);

// A file name a catalogue may hold: not empty, no tab or line break, relative, never "..".
bool isSafeSceneFileName(const std::string& file);

// The catalogue of a folder that has no catalogue file (a desktop folder of scene files): every
// `files` entry that ends in ".json" and does not start with '.', sorted by file name, under the
// "scene" name it declares. A file without one (unreadable, bad JSON, no "scene" text) is listed
// under its file name, so that loading it reports why.
SceneCatalogue catalogueOfFiles(std::vector<std::string> files, const SceneFileReader& read);

}  // namespace engine
