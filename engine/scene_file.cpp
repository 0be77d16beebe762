#include "engine/scene_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string_view>
#include <unordered_set>

#include "engine/engine.h"
#include "engine/scene_file_internal.h"

#if FPS_HAVE_SIMDJSON
#include <simdjson.h>
#endif

namespace engine {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Where the object holding the current key is, from the parser's open objects and arrays (the
// last one is that object): "objects[0].components[1]".
template <class Frame>
std::string pathOf(const std::vector<Frame>& frames) {
  std::string s;
  for (size_t i = 0; i + 1 < frames.size(); ++i) {
    const Frame& f = frames[i];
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

// Notes the first key given twice in one JSON object (nlohmann would keep the last silently),
// with where it is: "objects[0].components[1]". A SAX pass of its own: nlohmann's callback parser
// slows down with the length of an array (seconds for 10,000 elements).
class DuplicateKeyFinder : public nlohmann::json_sax<json> {
 public:
  bool null() override { return valueDone(); }
  bool boolean(bool) override { return valueDone(); }
  bool number_integer(number_integer_t) override { return valueDone(); }
  bool number_unsigned(number_unsigned_t) override { return valueDone(); }
  bool number_float(number_float_t, const string_t&) override { return valueDone(); }
  bool string(string_t&) override { return valueDone(); }
  bool binary(binary_t&) override { return valueDone(); }
  bool start_object(std::size_t) override {
    frames_.push_back(Frame{false, {}, 0, {}});
    return true;
  }
  bool start_array(std::size_t) override {
    frames_.push_back(Frame{true, {}, 0, {}});
    return true;
  }
  bool key(string_t& key) override {
    if (frames_.empty()) return true;
    Frame& f = frames_.back();
    f.key = key;
    if (!f.keys.insert(f.key).second && duplicate_.empty())
      duplicate_ = "key \"" + scene_file::shorten(f.key) + "\" appears twice in " +
                   scene_file::shorten(where(), 200);
    return duplicate_.empty();  // the first is enough
  }
  bool end_object() override { return end(); }
  bool end_array() override { return end(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
  const std::string& duplicate() const { return duplicate_; }

 private:
  struct Frame {
    bool array;
    std::string key;
    size_t index;
    std::set<std::string> keys;
  };
  bool end() {
    if (!frames_.empty()) frames_.pop_back();
    return valueDone();
  }
  bool valueDone() {
    if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
    return true;
  }
  std::string where() const { return pathOf(frames_); }
  std::vector<Frame> frames_;
  std::string duplicate_;
};

#if FPS_HAVE_SIMDJSON
// The first key given twice in one object of simdjson's tree, said as the nlohmann pass says it
// and found in the same order (depth first, each key before the values under it); "" when every
// object's keys differ.
class DuplicateKeyWalk {
 public:
  std::string find(simdjson::dom::element root) {
    walk(root);
    return duplicate_;
  }

 private:
  struct Step {
    bool array;
    std::string_view key;
    size_t index;
  };
  // Objects up to this many keys are checked against their earlier keys one by one; larger ones
  // through a set (a file may hold an object of a million keys).
  static constexpr size_t kLinearKeys = 32;

  bool walk(simdjson::dom::element e) {
    using simdjson::dom::element_type;
    if (e.type() == element_type::ARRAY) {
      path_.push_back({true, {}, 0});
      simdjson::dom::array a = e.get_array().value_unsafe();
      for (simdjson::dom::element v : a) {
        if (!walk(v)) return false;
        ++path_.back().index;
      }
      path_.pop_back();
      return true;
    }
    if (e.type() != element_type::OBJECT) return true;
    simdjson::dom::object o = e.get_object().value_unsafe();
    path_.push_back({false, {}, 0});
    const size_t first = keys_.size();  // this object's keys so far, on one stack for all
    std::unordered_set<std::string_view> many;
    const bool linear = o.size() <= kLinearKeys;
    for (simdjson::dom::key_value_pair kv : o) {
      bool fresh = true;
      if (linear) {
        fresh = std::find(keys_.begin() + static_cast<std::ptrdiff_t>(first), keys_.end(),
                          kv.key) == keys_.end();
        keys_.push_back(kv.key);
      } else {
        fresh = many.insert(kv.key).second;
      }
      if (!fresh) {
        duplicate_ = "key \"" + scene_file::shorten(std::string(kv.key)) + "\" appears twice in " +
                     scene_file::shorten(pathOf(path_), 200);
        return false;
      }
      path_.back().key = kv.key;
      if (!walk(kv.value)) return false;
    }
    keys_.resize(first);
    path_.pop_back();
    return true;
  }

  std::vector<Step> path_;
  std::vector<std::string_view> keys_;
  std::string duplicate_;
};

// simdjson's tree in nlohmann's form, for callers that want nlohmann's (every key differs by now).
void copyTree(simdjson::dom::element e, json& out) {
  using simdjson::dom::element_type;
  switch (e.type()) {
    case element_type::ARRAY: {
      out = json(json::value_t::array);  // not json::array(): no initializer list to check
      auto& items = out.get_ref<json::array_t&>();
      simdjson::dom::array a = e.get_array().value_unsafe();
      items.reserve(a.size());
      for (simdjson::dom::element v : a) copyTree(v, items.emplace_back());
      return;
    }
    case element_type::OBJECT: {
      out = json(json::value_t::object);
      auto& fields = out.get_ref<json::object_t&>();
      simdjson::dom::object o = e.get_object().value_unsafe();
      for (simdjson::dom::key_value_pair kv : o) copyTree(kv.value, fields[std::string(kv.key)]);
      return;
    }
    case element_type::INT64: {
      int64_t v = e.get_int64().value_unsafe();
      // nlohmann keeps a number written without a sign as unsigned.
      if (v >= 0)
        out = static_cast<uint64_t>(v);
      else
        out = v;
      return;
    }
    case element_type::UINT64:
      out = e.get_uint64().value_unsafe();
      return;
    case element_type::DOUBLE:
      out = e.get_double().value_unsafe();
      return;
    case element_type::STRING:
      out = json(json::value_t::string);
      out.get_ref<std::string&>().assign(e.get_string().value_unsafe());
      return;
    case element_type::BOOL:
      out = e.get_bool().value_unsafe();
      return;
    case element_type::NULL_VALUE:
      out = nullptr;
      return;
  }
}
#endif

}  // namespace

// simdjson reads the text where it lies (ten times nlohmann's pace) and its tree is kept as it
// is. simdjson refuses all that nlohmann does and a little more (a byte-order mark, numbers out
// of range, nesting past 1,024 levels): whatever it refuses goes the whole nlohmann way, which
// has the messages.
bool scene_file::parseSceneDocument(const std::string& text, SceneDocument& out,
                                    std::string& error) {
#if FPS_HAVE_SIMDJSON
  {
    static thread_local simdjson::dom::parser parser;  // keeps its buffers between files
    static_assert(kSceneFileSlack >= simdjson::SIMDJSON_PADDING);
    simdjson::dom::element root;
    // In place when the reader left the slack after the text, else on a padded copy.
    if (parser.parse_into_document(out.quick, text).get(root) == simdjson::SUCCESS) {
      std::string duplicate = DuplicateKeyWalk().find(root);
      if (!duplicate.empty()) {
        error = "bad JSON: " + duplicate;
        return false;
      }
      out.isQuick = true;
      return true;
    }
  }
#endif
  try {
    out.tree = json::parse(text);
  } catch (const json::exception& e) {
    // "[json.exception.parse_error.101] parse error at line 3, column 5: ..." without the id.
    std::string what = e.what();
    if (size_t close = what.find("] ");
        what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
      what = what.substr(close + 2);
    error = "bad JSON: " + what;
    return false;
  } catch (const std::exception& e) {
    error = std::string("bad JSON: ") + e.what();
    return false;
  }
  DuplicateKeyFinder finder;
  json::sax_parse(text, &finder);
  if (!finder.duplicate().empty()) {
    error = "bad JSON: " + finder.duplicate();
    return false;
  }
  return true;
}

bool parseStrictJson(const std::string& text, json& out, std::string& error) {
  scene_file::SceneDocument doc;
  const bool ok = scene_file::parseSceneDocument(text, doc, error);
#if FPS_HAVE_SIMDJSON
  if (ok && doc.isQuick) {
    copyTree(doc.quick.root(), out);
    return true;
  }
#endif
  out = std::move(doc.tree);
  return ok;
}

namespace {

bool parseSceneText(const std::string& text, const std::string& fileName,
                    scene_file::SceneDocument& out, std::string& error) {
  if (scene_file::parseSceneDocument(text, out, error)) return true;
  error = fileName + ": " + error;
  return false;
}

// The scene a document names in its "scene" text, or no value.
scene_file::JsonRef namedScene(scene_file::JsonRef doc) {
  if (!doc.isObject()) return {};
  scene_file::JsonRef s = doc.find("scene");
  return s && s.isString() ? s : scene_file::JsonRef();
}

}  // namespace

bool readSceneFileFromFolder(const std::string& dir, const std::string& file, std::string& text,
                             std::string& error) {
  const std::string fileName = (fs::path(dir) / file).generic_string();
  std::error_code ec;
  std::uintmax_t size = fs::file_size(fileName, ec);
  if (ec) {
    error = fileName + ": cannot read the file: " + ec.message();
    return false;
  }
  if (size > kMaxSceneFileBytes) {
    error =
        fileName + ": the file is too large for a scene file (" + std::to_string(size) + " bytes)";
    return false;
  }
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    error = fileName + ": cannot open the file";
    return false;
  }
  // Straight into the text at its measured size (a stream copy costs as much as the parse), with
  // the parser's slack after it.
  text.clear();
  text.reserve(static_cast<size_t>(size) + kSceneFileSlack);
  text.assign(static_cast<size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  text.resize(static_cast<size_t>(in.gcount()));
  if (in.bad()) {
    error = fileName + ": reading the file failed";
    return false;
  }
  if (in.good() && in.peek() != std::ifstream::traits_type::eof()) {
    // It grew since it was measured: the rest too.
    std::ostringstream rest;
    rest << in.rdbuf();
    if (in.bad()) {
      error = fileName + ": reading the file failed";
      return false;
    }
    text += rest.str();
  }
  return true;
}

bool buildScene(const json& doc, const std::string& fileName, Scene& scene, std::string& error) {
  return scene_file::buildScene(scene_file::JsonRef(doc), fileName, scene, error, nullptr);
}

bool scene_file::buildScene(JsonRef doc, const std::string& fileName, Scene& scene,
                            std::string& error, ReadMemo* memo) {
  if (scene.live()) {
    error = fileName + ": a scene file is built into a fresh scene, not a live one";
    return false;
  }
  scene_file::Plan plan;
  plan.memo = memo;
  // A read that does not get through leaves nothing half-recorded for the next one.
  auto forget = [&] {
    if (plan.recording()) *memo = ReadMemo{};
  };
  try {
    scene_file::readPlan(doc, plan);
    scene_file::resolveReferences(plan);
  } catch (const scene_file::Refusal& r) {
    forget();
    error = scene_file::formatRefusal(fileName, r);
    return false;
  } catch (const std::exception& e) {
    forget();
    error = fileName + ": " + e.what();
    return false;
  } catch (...) {
    forget();
    error = fileName + ": unknown error while reading the file";
    return false;
  }
  if (plan.recording()) memo->complete = true;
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
  scene_file::SceneDocument doc;
  if (!parseSceneText(text, fileName, doc, error)) return false;
  return scene_file::buildScene(doc.root(), fileName, scene, error, nullptr);
}

std::vector<std::string> registerSceneFiles(Engine& engine, const SceneCatalogue& catalogue,
                                            const std::string& dir, const SceneFileReader& read) {
  std::vector<std::string> messages;
  std::map<std::string, std::string> fileOfScene;
  for (const SceneCatalogueEntry& entry : catalogue) {
    const std::string fileName = (fs::path(dir) / entry.file).generic_string();
    std::string text, error;
    if (!read(entry.file, text, error)) {
      messages.push_back(error);
      continue;
    }
    if (text.size() > kMaxSceneFileBytes) {
      messages.push_back(fileName + ": the file is too large for a scene file (" +
                         std::to_string(text.size()) + " bytes)");
      continue;
    }
    auto doc = std::make_shared<scene_file::SceneDocument>();
    if (!parseSceneText(text, fileName, *doc, error)) {
      messages.push_back(error);
      continue;
    }
    const std::string& sceneName = entry.scene;
    if (scene_file::JsonRef s = namedScene(doc->root()); s && s.text() != sceneName) {
      messages.push_back(fileName + ": the file is scene \"" + std::string(s.text()) +
                         "\" but the catalogue lists it as \"" + sceneName +
                         "\"; this file is not registered");
      continue;
    }
    auto memo = std::make_shared<scene_file::ReadMemo>();
    {
      Scene check(engine, sceneName);
      if (!scene_file::buildScene(doc->root(), fileName, check, error, memo.get())) {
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
    std::shared_ptr<const scene_file::SceneDocument> shared = std::move(doc);
    engine.registerScene(sceneName, [shared, memo, fileName](Scene& scene, std::string& err) {
      return scene_file::buildScene(shared->root(), fileName, scene, err, memo.get());
    });
  }
  return messages;
}

std::vector<std::string> registerSceneFiles(Engine& engine, const std::string& dir) {
  SceneFileReader read = [dir](const std::string& file, std::string& bytes, std::string& error) {
    return readSceneFileFromFolder(dir, file, bytes, error);
  };
  std::vector<std::string> files;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return {dir + ": cannot read the scene folder: " + ec.message()};
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code typeError;
    if (fs::is_regular_file(it->path(), typeError)) files.push_back(it->path().filename().string());
  }
  std::vector<std::string> messages;
  if (ec) messages.push_back(dir + ": listing the scene folder failed: " + ec.message());
  std::vector<std::string> more =
      registerSceneFiles(engine, catalogueOfFiles(std::move(files), read), dir, read);
  messages.insert(messages.end(), more.begin(), more.end());
  return messages;
}

namespace {

// The first load's reading of a catalogue entry: the file's text, within the size a scene file
// may have.
bool readEntry(const SceneCatalogueEntry& entry, const std::string& fileName,
               const SceneFileReader& read, std::string& text, std::string& error) {
  if (!read(entry.file, text, error)) return false;
  if (text.size() > kMaxSceneFileBytes) {
    error = fileName + ": the file is too large for a scene file (" + std::to_string(text.size()) +
            " bytes)";
    return false;
  }
  return true;
}

// Then its parse, and the check that it holds the catalogue's scene: the document, or null and
// why.
std::shared_ptr<const scene_file::SceneDocument> parseEntry(const SceneCatalogueEntry& entry,
                                                            const std::string& fileName,
                                                            const std::string& text,
                                                            std::string& error) {
  auto doc = std::make_shared<scene_file::SceneDocument>();
  if (!parseSceneText(text, fileName, *doc, error)) return nullptr;
  scene_file::JsonRef named = namedScene(doc->root());
  if (!named || named.text() != entry.scene) {
    error = fileName + ": the file holds scene " +
            (named ? "\"" + std::string(named.text()) + "\"" : std::string("(none)")) + ", not \"" +
            entry.scene + "\" as the catalogue says";
    return nullptr;
  }
  return doc;
}

struct ParsedEntry {
  std::shared_ptr<const scene_file::SceneDocument> doc;
  std::string error;
};

}  // namespace

struct SceneReadAhead {
  std::string scene;
  std::future<ParsedEntry> parsed;  // taken by the scene's first load
};

std::shared_ptr<SceneReadAhead> readSceneAhead(const SceneCatalogue& catalogue,
                                               const std::string& dir, const SceneFileReader& read,
                                               const std::string& scene) {
  auto entry = std::find_if(catalogue.begin(), catalogue.end(),
                            [&](const SceneCatalogueEntry& e) { return e.scene == scene; });
  if (entry == catalogue.end()) return nullptr;
  const std::string fileName = (fs::path(dir) / entry->file).generic_string();
  // Read here, since the platform's files are not for any thread; only the parse goes aside.
  std::string text, error;
  if (!readEntry(*entry, fileName, read, text, error)) return nullptr;
  auto ahead = std::make_shared<SceneReadAhead>();
  ahead->scene = scene;
  try {
    ahead->parsed =
        std::async(std::launch::async, [entry = *entry, fileName, text = std::move(text)] {
          ParsedEntry p;
          p.doc = parseEntry(entry, fileName, text, p.error);
          return p;
        });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return ahead;
}

std::vector<std::string> registerSceneFilesLazily(Engine& engine, const SceneCatalogue& catalogue,
                                                  const std::string& dir,
                                                  const SceneFileReader& read,
                                                  std::shared_ptr<SceneReadAhead> ahead) {
  std::vector<std::string> messages;
  std::set<std::string> seen;
  for (const SceneCatalogueEntry& entry : catalogue) {
    const std::string fileName = (fs::path(dir) / entry.file).generic_string();
    if (!seen.insert(entry.scene).second) {
      messages.push_back(fileName + ": scene \"" + entry.scene +
                         "\" is already in the catalogue; this file is not registered");
      continue;
    }
    // Read and parsed on the first load (or ahead of it), kept for the next ones: a scene file
    // does not change while the game runs.
    auto parsed = std::make_shared<std::shared_ptr<const scene_file::SceneDocument>>();
    auto memo = std::make_shared<scene_file::ReadMemo>();
    std::shared_ptr<SceneReadAhead> mine =
        ahead && ahead->scene == entry.scene ? std::move(ahead) : nullptr;
    engine.registerScene(
        entry.scene, [parsed, memo, entry, fileName, read, mine](Scene& scene, std::string& error) {
          if (!*parsed) {
            std::shared_ptr<const scene_file::SceneDocument> doc;
            if (mine && mine->parsed.valid()) {
              // Taken once: a refusal leaves the next load to read the file again, as any first
              // load does.
              ParsedEntry p = mine->parsed.get();
              doc = std::move(p.doc);
              if (!doc) error = std::move(p.error);
            } else {
              std::string text;
              if (!readEntry(entry, fileName, read, text, error)) return false;
              doc = parseEntry(entry, fileName, text, error);
            }
            if (!doc) return false;
            *parsed = std::move(doc);
          }
          return scene_file::buildScene((*parsed)->root(), fileName, scene, error, memo.get());
        });
  }
  return messages;
}

}  // namespace engine
