// A class's fields live in the reflect function beside it, but only a folder's registration list
// makes the registry call it. A reflect that no list reaches leaves the class unknown to scene
// files, and one declared out of sight of its list leaves the class without fields; neither
// fails the build, so this test reads the sources for every reflect and checks the registry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_registry.h"
#include "engine/reflection.h"

namespace {

namespace fs = std::filesystem;

struct Reflected {
  std::string name;  // the C++ class, which is also the name it is registered under
  bool record = false;
  std::string file;
};

// Every `void reflect(engine::ClassBuilder<X>& ...)` (or RecordBuilder) declared or defined in
// the game's folders, outside comments.
std::vector<Reflected> reflectFunctionsInSources() {
  static const std::regex signature(
      R"(void\s+reflect\s*\(\s*(?:engine::)?(ClassBuilder|RecordBuilder)\s*<\s*(\w+)\s*>\s*&)");
  static const std::regex comment("//[^\n]*");
  const fs::path root = fs::path(FPS_SCENES_DIR).parent_path();
  std::vector<Reflected> out;
  for (const char* folder :
       {"engine", "fps", "foundation", "presentation", "shop", "frontend", "missions", "app"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const fs::path& p = entry.path();
      if (p.extension() != ".h" && p.extension() != ".cpp") continue;
      std::ifstream in(p);
      std::stringstream text;
      text << in.rdbuf();
      // Comments may show the signature as an example.
      const std::string s = std::regex_replace(text.str(), comment, "");
      for (std::sregex_iterator m(s.begin(), s.end(), signature), end; m != end; ++m)
        out.push_back({(*m)[2], (*m)[1] == "RecordBuilder", fs::relative(p, root).string()});
    }
  }
  return out;
}

TEST(ClassRegistration, EveryClassWithAReflectFunctionIsRegisteredWithItsFields) {
  app::registerGameTypes();
  const std::vector<Reflected> found = reflectFunctionsInSources();
  // The scan must see the game's classes at all, or the checks below prove nothing.
  ASSERT_GE(found.size(), 50u);

  const engine::Registry& r = engine::Registry::get();
  for (const Reflected& f : found) {
    SCOPED_TRACE(f.name + " (reflect in " + f.file + ")");
    if (f.record) {
      const engine::RecordInfo* info = r.findRecord(f.name);
      if (!info) {
        ADD_FAILURE() << "no registration list adds this record";
        continue;
      }
      EXPECT_FALSE(info->fields.empty())
          << "registered without its fields: declare its reflect in the record's header";
    } else {
      const engine::ClassInfo* info = r.find(f.name);
      if (!info) {
        ADD_FAILURE() << "no registration list adds this class";
        continue;
      }
      EXPECT_FALSE(info->fields.empty() && info->handlers.empty())
          << "registered without its fields: declare its reflect in the class's header";
    }
  }
}

}  // namespace
