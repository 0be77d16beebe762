/*
 * Converts between catalogue text and a list of scene and file pairs, and can build that list from
 * bare file names instead. Parsing passes each file name through the path check before keeping it.
 * Two entries with the same scene name are both kept here; the registering code settles which one
 * counts.
 */
#include "engine/scene_catalogue.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace engine {

const char* const kSceneCatalogueFile = "catalogue.txt";

bool isSafeSceneFileName(const std::string& file) {
  if (file.empty() || file.front() == '/' || file.find_first_of("\t\r\n\\") != std::string::npos)
    return false;
  // No part of the path may be "..": the catalogue never reaches outside its folder.
  size_t start = 0;
  // Checks one part between slashes per turn: "a/../b" passes "a" and stops at "..", while "a//b"
  // and "a/" fail on an empty part.
  for (;;) {
    size_t slash = file.find('/', start);
    std::string part = file.substr(start, slash == std::string::npos ? slash : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

bool parseSceneCatalogue(const std::string& text, const std::string& fileName, SceneCatalogue& out,
                         std::string& error) {
  // Gathered apart, so a bad line leaves `out` as it was.
  SceneCatalogue entries;
  size_t lineNo = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Without a final line break `end` is the text's size, so this steps past it and ends the
    // loop.
    start = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    auto fail = [&](const std::string& why) {
      error = fileName + ":" + std::to_string(lineNo) + ": " + why;
      return false;
    };
    // Splits at the first tab; a second one lands in the file name, which the check below refuses.
    size_t tab = line.find('\t');
    if (tab == std::string::npos) return fail("expected a scene name, a tab and a file name");
    SceneCatalogueEntry e{line.substr(0, tab), line.substr(tab + 1)};
    if (e.scene.empty()) return fail("the scene name is empty");
    if (!isSafeSceneFileName(e.file))
      return fail("\"" + e.file + "\" is no file name inside the scene folder");
    entries.push_back(std::move(e));
  }
  out = std::move(entries);
  return true;
}

std::string formatSceneCatalogue(const SceneCatalogue& catalogue) {
  std::string text;
  for (const SceneCatalogueEntry& e : catalogue) text += e.scene + '\t' + e.file + '\n';
  return text;
}

SceneCatalogue catalogueOfFiles(std::vector<std::string> files, const SceneFileReader& read) {
  // The length test comes before the subtraction, which would wrap round on a shorter name.
  auto skipped = [](const std::string& f) {
    return f.empty() || f.front() == '.' || f.size() < 5 ||
           f.compare(f.size() - 5, 5, ".json") != 0;
  };
  files.erase(std::remove_if(files.begin(), files.end(), skipped), files.end());
  // Order matters when two files declare one scene: registration keeps the first.
  std::sort(files.begin(), files.end());
  SceneCatalogue catalogue;
  for (const std::string& f : files) {
    SceneCatalogueEntry e{f, f};
    std::string bytes, error;
    if (read(f, bytes, error)) {
      // With exceptions off, bad JSON yields a discarded value, which is no object, so the file
      // name stays as the scene name.
      nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, false);
      if (doc.is_object())
        if (auto s = doc.find("scene"); s != doc.end() && s->is_string()) {
          std::string name = s->get<std::string>();
          if (!name.empty() && name.find_first_of("\t\r\n") == std::string::npos)
            e.scene = std::move(name);
        }
    }
    catalogue.push_back(std::move(e));
  }
  return catalogue;
}

}  // namespace engine
