/*
 * Checks how a text catalogue of scene names and file names is parsed, written back and used to
 * register scenes with an engine, and how a listing is derived for a folder that has no catalogue.
 * Scene files come from a map in memory, reached through a reader callback that also records which
 * names were asked for. The registration test ties the parts together: catalogue entries select
 * the files, the reader supplies their bytes, and the engine ends up with just the scenes whose
 * file was readable and declared the listed name.
 */
#include "engine/scene_catalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/builtin_types.h"
#include "engine/engine.h"
#include "engine/scene_file.h"
#include "engine/ui.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST(SceneCatalogue, ReadsNamesWithSpacesAndSkipsCommentsAndBlankLines) {
  SceneCatalogue c;
  std::string error;
  // The first entry ends in \r\n and the last line has no newline at all. The exact match below
  // therefore shows that no carriage return sticks to the file name and that an unterminated last
  // line still counts.
  ASSERT_TRUE(
      parseSceneCatalogue("# made by the build\n\nGame Play\tgame_play_run.json\r\n"
                          "MainMenu\tmenus/main_menu.json",
                          "catalogue.txt", c, error))
      << error;
  EXPECT_THAT(c, ElementsAre(SceneCatalogueEntry{"Game Play", "game_play_run.json"},
                             SceneCatalogueEntry{"MainMenu", "menus/main_menu.json"}));
  SceneCatalogue again;
  // Writing and parsing must stay inverse, so a change to the line format has to be made in both
  // functions.
  ASSERT_TRUE(parseSceneCatalogue(formatSceneCatalogue(c), "catalogue.txt", again, error));
  EXPECT_EQ(again, c);
}

TEST(SceneCatalogue, RefusesALineItCannotUseAndSaysWhichLine) {
  const struct {
    const char* line;
    const char* why;
  } cases[] = {
      {"Splash splash.json", "expected a scene name, a tab and a file name"},
      {"\tsplash.json", "the scene name is empty"},
      {"Splash\t", "no file name inside the scene folder"},
      {"Splash\t../secrets.json", "no file name inside the scene folder"},
      {"Splash\tscenes/../../x.json", "no file name inside the scene folder"},
      {"Splash\t/etc/passwd", "no file name inside the scene folder"},
      {"Splash\ta\tb.json", "no file name inside the scene folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Starts with an entry of its own so that a partial write would show: the good "Menu" line
    // comes before the bad one and must not reach the output either.
    SceneCatalogue out{{"Kept", "kept.json"}};
    std::string error;
    EXPECT_FALSE(parseSceneCatalogue(std::string("Menu\tmenu.json\n") + c.line + "\n", "cat.txt",
                                     out, error));
    EXPECT_THAT(error, ::testing::StartsWith("cat.txt:2: "));
    EXPECT_THAT(error, HasSubstr(c.why));
    EXPECT_EQ(out.size(), 1u);  // untouched
  }
}

// Both arguments are pasted in without escaping, so they must already be valid inside a JSON
// string.
std::string labelScene(const std::string& scene, const std::string& text) {
  return R"({"scene": ")" + scene + R"(", "objects": [ {"name": "Canvas",
    "components": [ {"type": "Label", "text": ")" +
         text + R"("} ]} ]})";
}

// A packaged folder that can only be read by name, as an APK's assets are.
struct NamedFiles {
  std::map<std::string, std::string> files;
  std::vector<std::string> asked;
  // The returned reader captures this, so the object must stay in place for as long as the reader
  // may be called.
  SceneFileReader reader() {
    return [this](const std::string& f, std::string& bytes, std::string& error) {
      // Recorded before the lookup, so a request for a file that does not exist is counted too.
      asked.push_back(f);
      auto it = files.find(f);
      if (it == files.end()) {
        error = "assets/" + f + ": cannot open the file";
        return false;
      }
      bytes = it->second;
      return true;
    };
  }
};

TEST(SceneCatalogue, RegistersByTheCatalogueAndReportsEachFileItCannotUse) {
  registerBuiltinTypes();
  Engine engine;
  NamedFiles assets;
  assets.files["menu.json"] = labelScene("Menu", "menu");
  assets.files["level.json"] = labelScene("Level 1", "level");
  assets.files["renamed.json"] = labelScene("Something Else", "x");
  SceneCatalogue catalogue = {{"Menu", "menu.json"},
                              {"Gone", "gone.json"},
                              {"Level 1", "level.json"},
                              {"Renamed", "renamed.json"}};
  // A refused entry does not stop the ones after it: "Level 1" follows the unreadable gone.json
  // and is still registered.
  std::vector<std::string> messages =
      registerSceneFiles(engine, catalogue, "assets", assets.reader());
  ASSERT_EQ(messages.size(), 2u) << ::testing::PrintToString(messages);
  EXPECT_EQ(messages[0], "assets/gone.json: cannot open the file");
  EXPECT_THAT(messages[1], HasSubstr("assets/renamed.json: the file is scene \"Something Else\" "
                                     "but the catalogue lists it as \"Renamed\""));
  EXPECT_THAT(engine.sceneNames(), ::testing::UnorderedElementsAre("Menu", "Level 1"));
  // Each file is read once, in the catalogue's order; loading builds from what was read.
  EXPECT_THAT(assets.asked, ElementsAre("menu.json", "gone.json", "level.json", "renamed.json"));
  ASSERT_TRUE(engine.loadScene("Level 1"));
  EXPECT_EQ(assets.asked.size(), 4u);
}

TEST(SceneCatalogue, AFolderWithoutOneIsListedUnderTheNamesItsFilesDeclare) {
  NamedFiles folder;
  folder.files["b.json"] = labelScene("Beta", "b");
  folder.files["a.json"] = labelScene("Alpha", "a");
  folder.files["broken.json"] = "{\"scene\": ";
  // JSON turns the escaped \t into a real tab. That is the catalogue's separator, so the declared
  // name cannot be listed and the file name stands in for it.
  folder.files["tabbed.json"] = labelScene("Tab\\there", "t");
  // The listing is unsorted but the result is ordered. Neither notes.txt, .hidden.json nor
  // gone.json is in the map, yet only gone.json is kept, so the first two are dropped for their
  // names and not for failing to read.
  SceneCatalogue c = catalogueOfFiles(
      {"b.json", "notes.txt", ".hidden.json", "broken.json", "a.json", "tabbed.json", "gone.json"},
      folder.reader());
  // A file with no usable name keeps its file name, so that loading it says what is wrong.
  EXPECT_THAT(
      c, ElementsAre(SceneCatalogueEntry{"Alpha", "a.json"}, SceneCatalogueEntry{"Beta", "b.json"},
                     SceneCatalogueEntry{"broken.json", "broken.json"},
                     SceneCatalogueEntry{"gone.json", "gone.json"},
                     SceneCatalogueEntry{"tabbed.json", "tabbed.json"}));
}

}  // namespace
}  // namespace engine
