#include "engine/scene_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "engine/engine.h"
#include "engine/scene_file_internal.h"

namespace engine {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Scene files are small; a huge one is a mistake, not content.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

// Notes the first key given twice in one JSON object (nlohmann would keep the last silently),
// with where it is: "objects[0].components[1]".
class DuplicateKeyFinder {
 public:
  bool operator()(int /*depth*/, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        frames_.push_back(Frame{false, {}, 0, {}});
        break;
      case json::parse_event_t::array_start:
        frames_.push_back(Frame{true, {}, 0, {}});
        break;
      case json::parse_event_t::key:
        if (!frames_.empty() && parsed.is_string()) {
          Frame& f = frames_.back();
          f.key = parsed.get_ref<const std::string&>();
          // An object has a handful of keys: a look along them beats a tree of copies.
          bool seen = std::find(f.keys.begin(), f.keys.end(), f.key) != f.keys.end();
          if (!seen) f.keys.push_back(f.key);
          if (seen && duplicate_.empty())
            duplicate_ = "key \"" + scene_file::shorten(f.key) + "\" appears twice in " +
                         scene_file::shorten(where(), 200);
        }
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        if (!frames_.empty()) frames_.pop_back();
        valueDone();
        break;
      case json::parse_event_t::value:
        valueDone();
        break;
    }
    return true;
  }
  const std::string& duplicate() const { return duplicate_; }

 private:
  struct Frame {
    bool array;
    std::string key;
    size_t index;
    std::vector<std::string> keys;
  };
  void valueDone() {
    if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
  }
  std::string where() const {
    std::string s;
    for (size_t i = 0; i + 1 < frames_.size(); ++i) {
      const Frame& f = frames_[i];
      if (f.array) {
        s += '[';
        s += std::to_string(f.index);
        s += ']';
      } else {
        if (!s.empty()) s += '.';
        s += f.key;
      }
    }
    return s.empty() ? "the top object" : s;
  }
  std::vector<Frame> frames_;
  std::string duplicate_;
};

bool parseSceneText(const std::string& text, const std::string& fileName, json& out,
                    std::string& error) {
  DuplicateKeyFinder finder;
  try {
    out = json::parse(text, std::ref(finder));
  } catch (const json::exception& e) {
    // "[json.exception.parse_error.101] parse error at line 3, column 5: ..." without the id.
    std::string what = e.what();
    if (size_t close = what.find("] ");
        what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
      what = what.substr(close + 2);
    error = fileName + ": bad JSON: " + what;
    return false;
  } catch (const std::exception& e) {
    error = fileName + ": bad JSON: " + e.what();
    return false;
  }
  if (!finder.duplicate().empty()) {
    error = fileName + ": bad JSON: " + finder.duplicate();
    return false;
  }
  return true;
}

bool readFile(const fs::path& path, const std::string& fileName, std::string& text,
              std::string& error) {
  std::error_code ec;
  std::uintmax_t size = fs::file_size(path, ec);
  if (ec) {
    error = fileName + ": cannot read the file: " + ec.message();
    return false;
  }
  if (size > kMaxFileBytes) {
    error =
        fileName + ": the file is too large for a scene file (" + std::to_string(size) + " bytes)";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = fileName + ": cannot open the file";
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    error = fileName + ": reading the file failed";
    return false;
  }
  text = buffer.str();
  return true;
}

}  // namespace

bool buildScene(const json& doc, const std::string& fileName, Scene& scene, std::string& error) {
  if (scene.live()) {
    error = fileName + ": a scene file is built into a fresh scene, not a live one";
    return false;
  }
  scene_file::Plan plan;
  try {
    scene_file::readPlan(doc, plan);
    scene_file::resolveReferences(plan);
  } catch (const scene_file::Refusal& r) {
    error = scene_file::formatRefusal(fileName, r);
    return false;
  } catch (const std::exception& e) {
    error = fileName + ": " + e.what();
    return false;
  } catch (...) {
    error = fileName + ": unknown error while reading the file";
    return false;
  }
  // Everything is checked: from here on only a failing engine or script constructor can throw.
  try {
    scene_file::buildPlan(plan, scene);
  } catch (const std::exception& e) {
    error = fileName + ": building the scene failed: " + e.what();
    return false;
  } catch (...) {
    error = fileName + ": building the scene failed";
    return false;
  }
  return true;
}

bool buildSceneFromText(const std::string& text, const std::string& fileName, Scene& scene,
                        std::string& error) {
  json doc;
  if (!parseSceneText(text, fileName, doc, error)) return false;
  return buildScene(doc, fileName, scene, error);
}

std::vector<std::string> registerSceneFiles(Engine& engine, const std::string& dir) {
  std::vector<std::string> messages;
  std::vector<fs::path> files;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    messages.push_back(dir + ": cannot read the scene folder: " + ec.message());
    return messages;
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    std::string name = p.filename().string();
    std::error_code typeError;
    if (name.empty() || name[0] == '.' || p.extension() != ".json") continue;
    if (!fs::is_regular_file(p, typeError)) continue;
    files.push_back(p);
  }
  if (ec) messages.push_back(dir + ": listing the scene folder failed: " + ec.message());
  std::sort(files.begin(), files.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });

  std::map<std::string, std::string> fileOfScene;
  for (const fs::path& p : files) {
    const std::string fileName = (fs::path(dir) / p.filename()).generic_string();
    std::string text, error;
    if (!readFile(p, fileName, text, error)) {
      messages.push_back(error);
      continue;
    }
    auto doc = std::make_shared<json>();
    if (!parseSceneText(text, fileName, *doc, error)) {
      messages.push_back(error);
      continue;
    }
    std::string sceneName = fileName;
    if (doc->is_object())
      if (auto s = doc->find("scene"); s != doc->end() && s->is_string())
        sceneName = s->get<std::string>();
    {
      Scene check(engine, sceneName);
      if (!buildScene(*doc, fileName, check, error)) {
        messages.push_back(error);
        continue;
      }
    }
    if (auto seen = fileOfScene.find(sceneName); seen != fileOfScene.end()) {
      messages.push_back(fileName + ": scene \"" + sceneName + "\" is already defined by " +
                         seen->second + "; this file is not registered");
      continue;
    }
    fileOfScene[sceneName] = fileName;
    std::shared_ptr<const json> shared = std::move(doc);
    engine.registerScene(sceneName, [shared, fileName](Scene& scene, std::string& err) {
      return buildScene(*shared, fileName, scene, err);
    });
  }
  return messages;
}

}  // namespace engine
