/*
 * Checks the game's files from the build step that lays them out to the reads that load them. Some
 * tests open the assets already built or a folder of small scene files; the layout tests instead
 * run the CMake script on a temporary folder and compare what it leaves there. Opening a scenes
 * folder comes first and fills the catalogue, whose file names are then passed to the same
 * object's read. Failures are judged by their message, which has to name the file or folder at
 * fault.
 */
#include "platform/assets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "tests/support/run_game.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Binary mode keeps "\r\n" and "\n" as given, which the byte-for-byte comparisons need. The
// temporary stream closes at the end of the statement, so the file is complete on return. The
// parent folder must exist already: a failed open is not reported here.
void write(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// The build's asset layout run on `root`/scenes into `root`/assets.
test_support::Run layOut(const fs::path& root) {
  // CMake's script mode sees only the variables defined before -P, so the script's path has to
  // stay last. A caller creates root/scenes first and reads the exit code and the error text from
  // the returned Run.
  return test_support::runProgram(
      {FPS_CMAKE_COMMAND, "-DSCENES_DIR=" + (root / "scenes").string(),
       std::string("-DFONT_DIR=") + FPS_FONT_DIR, std::string("-DFONT_LICENSE=") + FPS_FONT_LICENSE,
       "-DOUT=" + (root / "assets").string(), "-P", FPS_LAY_OUT_ASSETS},
      root, std::chrono::seconds(60));
}

TEST(Assets, TheBuildLaysOutEveryCataloguedSceneAndTheFontWithItsLicence) {
  platform::SceneFiles scenes;
  std::string error;
  // An empty folder name selects the scenes among the built assets, as the check of scenes.dir
  // below confirms.
  ASSERT_TRUE(platform::openSceneFiles("", scenes, error)) << error;
  EXPECT_EQ(scenes.dir, platform::assetPath("scenes"));
  ASSERT_FALSE(scenes.catalogue.empty());
  for (const engine::SceneCatalogueEntry& e : scenes.catalogue) {
    std::string bytes;
    EXPECT_TRUE(scenes.read(e.file, bytes, error)) << error;
    // Finding the quoted scene name in the bytes ties each catalogue entry to the right file; a
    // read that merely succeeded could have returned another scene.
    EXPECT_THAT(bytes, HasSubstr("\"" + e.scene + "\""));
  }
  for (const char* name :
       {"fonts/DejaVuSans.ttf", "fonts/DejaVuSans-Bold.ttf", "fonts/LICENSE-DejaVu.txt"}) {
    std::string bytes;
    // The last argument is the size limit in bytes: 64u << 20 is 67,108,864, or 64 MiB.
    EXPECT_TRUE(platform::readThroughSdl(platform::assetPath(name), bytes, error, 64u << 20))
        << error;
    EXPECT_FALSE(bytes.empty()) << name;
  }
}

TEST(Assets, AFileThatCannotBeUsedIsAnErrorThatNamesIt) {
  test_support::TempDir dir;
  write(dir.path() / "big.bin", std::string(100, 'x'));
  fs::create_directory(dir.path() / "folder");
  // The limit is inclusive: the 100-byte file fails with 99 here and is read whole with 100 after
  // the loop.
  const struct {
    std::string name;
    size_t limit;
    const char* says;
  } cases[] = {
      {"missing.json", 1000, "cannot open the file"},
      {"big.bin", 99, "too large"},
      {"folder", 1000, ""},  // a folder opens on Linux and fails at the read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The output starts as "kept" so that a failed read which clears or partly fills it is
    // noticed; callers keep their old bytes on failure.
    std::string path = (dir.path() / c.name).string(), bytes = "kept", error;
    EXPECT_FALSE(platform::readThroughSdl(path, bytes, error, c.limit));
    EXPECT_THAT(error, HasSubstr(path + ": "));
    // An empty expectation matches any text, so for the folder only the path prefix checked above
    // counts.
    EXPECT_THAT(error, HasSubstr(c.says));
    EXPECT_EQ(bytes, "kept");
  }
  std::string bytes, error;
  EXPECT_TRUE(platform::readThroughSdl((dir.path() / "big.bin").string(), bytes, error, 100));
  EXPECT_EQ(bytes.size(), 100u);
}

TEST(Assets, AScenesFolderIsReadByItsCatalogueOrListedWhenItHasNone) {
  test_support::TempDir dir;
  write(dir.path() / "one.json", R"({"scene": "One", "objects": []})");
  write(dir.path() / "two.json", R"({"scene": "Two", "objects": []})");
  platform::SceneFiles listed;
  std::string error;
  ASSERT_TRUE(platform::openSceneFiles(dir.path().string(), listed, error)) << error;
  // Without a catalogue the scene names come from inside the files, while the entries stand in
  // file name order.
  EXPECT_EQ(listed.catalogue, (engine::SceneCatalogue{{"One", "one.json"}, {"Two", "two.json"}}));

  // With a catalogue, only what it lists is read.
  write(dir.path() / engine::kSceneCatalogueFile, "Two\ttwo.json\n");
  platform::SceneFiles catalogued;
  ASSERT_TRUE(platform::openSceneFiles(dir.path().string(), catalogued, error)) << error;
  EXPECT_EQ(catalogued.catalogue, (engine::SceneCatalogue{{"Two", "two.json"}}));
  std::string bytes;
  // The catalogue's file name is relative to the opened folder, so it is passed to read without a
  // path.
  ASSERT_TRUE(catalogued.read("two.json", bytes, error)) << error;
  EXPECT_THAT(bytes, HasSubstr("\"Two\""));

  // A space stands where the tab belongs. Scene names may contain spaces themselves, as "Main
  // Menu" does, so a space cannot separate the two fields. The error gives the file and its line,
  // here 1.
  write(dir.path() / engine::kSceneCatalogueFile, "Two two.json\n");
  EXPECT_FALSE(platform::openSceneFiles(dir.path().string(), catalogued, error));
  EXPECT_THAT(error, HasSubstr("catalogue.txt:1: expected a scene name, a tab and a file name"));

  EXPECT_FALSE(platform::openSceneFiles((dir.path() / "nowhere").string(), catalogued, error));
  EXPECT_THAT(error, HasSubstr((dir.path() / "nowhere").string()));
}

// The build's layout of a folder of scene files: what the catalogue says, or why it stops.
TEST(Assets, TheLayoutCataloguesEverySceneOrStopsAtOneItCouldNotLoadByName) {
  const std::string good = R"({"scene": "Main Menu", "objects": []})";
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::string catalogue;  // "" when the layout must stop
    std::string says;
  } cases[] = {
      {"good files, a hidden one and one that is no scene file",
       {{"b.json", good},
        {"a.json", R"({"scene": "Splash"})"},
        {".draft.json", "not JSON"},
        {"notes.txt", "x"}},
       "Splash\ta.json\nMain Menu\tb.json\n",
       ""},
      {"no scene name", {{"a.json", R"({"objects": []})"}}, "", "a.json: no usable \"scene\" name"},
      {"bad JSON", {{"a.json", "{\"scene\": "}}, "", "a.json: no usable \"scene\" name"},
      {"one name twice",
       {{"a.json", good}, {"b.json", good}},
       "",
       "b.json: scene \"Main Menu\" is defined by a.json too"},
  };
  // Every case gets a fresh folder, so no scene or catalogue left by an earlier case can affect
  // the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempDir dir;
    fs::create_directory(dir.path() / "scenes");
    for (const auto& [name, text] : c.files) write(dir.path() / "scenes" / name, text);
    const fs::path out = dir.path() / "assets";
    test_support::Run r = layOut(dir.path());
    // An empty expected catalogue marks a case that must fail; it skips the checks of the output
    // folder.
    if (c.catalogue.empty()) {
      EXPECT_NE(r.code, 0);
      // CMake wraps its messages; the words are what count.
      std::string said;
      // Splitting at whitespace and joining with single spaces undoes the wrapping: "no usable\n
      // \"scene\" name" becomes "no usable \"scene\" name ", which the expected words match again.
      std::istringstream words(r.err);
      for (std::string w; words >> w;) said += w + ' ';
      EXPECT_THAT(said, HasSubstr(c.says));
      continue;
    }
    ASSERT_EQ(r.code, 0) << r.err;
    // The catalogue is ordered by file name, not by scene name or by creation: b.json is written
    // first, yet a.json's Splash leads and Main Menu follows.
    EXPECT_EQ(test_support::readFile(out / "scenes" / "catalogue.txt"), c.catalogue);
    EXPECT_TRUE(fs::exists(out / "scenes" / "a.json"));
    EXPECT_FALSE(fs::exists(out / "scenes" / ".draft.json"));
    EXPECT_FALSE(fs::exists(out / "scenes" / "notes.txt"));
    EXPECT_TRUE(fs::exists(out / "fonts" / "DejaVuSans.ttf"));
    EXPECT_TRUE(fs::exists(out / "fonts" / "LICENSE-DejaVu.txt"));
  }
}

// The layout drops the whitespace between a scene file's tokens and nothing else; a file that is
// not strict JSON goes in as it is, so that the game's message about it points where the source
// file has the fault.
TEST(Assets, TheLayoutCompactsStrictSceneFilesAndCopiesTheRestAsTheyAre) {
  // The first text probes what a compactor could spoil: the escaped quotes must not end the
  // string, the two spaces between c and d belong to it, and 2.50 and -0 keep their spelling
  // instead of being reprinted as numbers. The other two texts are not strict JSON, because of a
  // comment and an unescaped tab, so even their removable whitespace stays.
  const struct {
    const char* what;
    std::string text;
    std::string laidOut;  // "" for the text as it is
  } cases[] = {
      {"indented",
       "{\n  \"scene\": \"Main Menu\",\r\n  \"objects\": [\n    {\"name\": \"A \\\"b\\\" \\\\ "
       "c  d\",\n     \"position\": [1, 2.50, -0]}\n  ]\n}\n",
       "{\"scene\":\"Main Menu\",\"objects\":[{\"name\":\"A \\\"b\\\" \\\\ c  "
       "d\",\"position\":[1,2.50,-0]}]}"},
      {"a comment", "{\"scene\": \"Main Menu\", // the menu\n \"objects\": []}", ""},
      {"a raw tab in a string", "{\"scene\": \"Main Menu\",\n \"note\": \"a\t  b\"}", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempDir dir;
    fs::create_directory(dir.path() / "scenes");
    write(dir.path() / "scenes" / "a.json", c.text);
    const fs::path out = dir.path() / "assets";
    test_support::Run r = layOut(dir.path());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(test_support::readFile(out / "scenes" / "a.json"),
              c.laidOut.empty() ? c.text : c.laidOut);
  }
}

TEST(Assets, AMissingFontIsToldByNameAndDrawsNoLabels) {
  std::vector<std::string> told;
  platform::TextCache text([&](const std::string& l) { told.push_back(l); });
  EXPECT_FALSE(text.open("fonts/NoSuchFont.ttf"));
  // An assertion rather than an expectation, since told[0] is read next. One failed open gives
  // exactly one message, with the full asset path rather than the short name passed in.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_THAT(told[0], HasSubstr(platform::assetPath("fonts/NoSuchFont.ttf")));
  EXPECT_THAT(told[0], HasSubstr("labels are not drawn"));
  EXPECT_EQ(text.get("Play", 32, 0), nullptr);  // no GL call without a font
}

}  // namespace
