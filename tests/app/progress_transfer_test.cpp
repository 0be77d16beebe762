// Progress export and import: a round trip restores every value; a bad file changes nothing.
#include "app/progress_transfer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "app/progress_file.h"
#include "engine/save_store.h"

namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;

// Reads raw bytes without any newline translation, so that two files can be compared exactly. A
// file that cannot be opened gives an empty string.
std::string readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Replaces the whole content. The stream is closed on return, so the next reader sees all of it.
void writeFile(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << text;
}

// Fourteen values picked for their edges: both ends of the 32-bit range, an empty text, an empty
// key, a key that looks like a number, quotes and control characters, and bytes that are not UTF-8
// in a value and in a key. "Nul" needs its length of 3, since a plain literal would end at the
// zero byte. Tests below expect the count 14, so a new entry changes them too.
const engine::StoredValues kProgress = {
    {"TotalEarning", 123456},
    {"UnlockedLevel1", 21},
    {"Earning", 0},
    {"Min", std::numeric_limits<int32_t>::min()},
    {"Max", std::numeric_limits<int32_t>::max()},
    {"GameOver", std::string("LevelComplete")},
    {"Empty", std::string()},
    {"1", std::string("1 0")},
    {"", -7},
    {"Unicode ✓ 世界", std::string("Привет 🎯")},
    {"Quotes", std::string("it's \"quoted\"\n\ttab\\")},
    {"Nul", std::string("a\0b", 3)},
    {"Bytes", std::string("\xff\xfe not UTF-8 \xc0\x80")},
    {std::string("\xfe\x01key"), std::string("key of raw bytes")},
};

// Each test gets a folder of its own, and the helpers run the export and import on paths inside
// it.
class ProgressTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "fps-progress-XXXXXX").string();
    // mkdtemp writes the final name over the X's in tmpl itself, so dir_ can be taken from it only
    // afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // With an error code remove_all does not throw, so a failed cleanup does not fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // Writes each value by the kind it holds, integer or text. The store is not emptied first, so a
  // second fill adds to what is there.
  void fill(const std::string& store, const engine::StoredValues& values) {
    auto s = engine::SqliteStore::open(store, nullptr);
    for (const auto& [key, value] : values) {
      if (const int32_t* n = std::get_if<int32_t>(&value))
        s->setInt(key, *n);
      else
        s->setString(key, std::get<std::string>(value));
    }
  }
  engine::StoredValues valuesOf(const std::string& store) {
    return engine::SqliteStore::open(store, nullptr)->values();
  }
  // Both streams are emptied first, so the checks after a call see that call's messages alone. The
  // result is the exit code, 0 for success.
  int exportTo(const std::string& store, const std::string& file) {
    out_.str(""), err_.str("");
    return app::exportProgress(store, file, out_, err_);
  }
  int importFrom(const std::string& store, const std::string& file) {
    out_.str(""), err_.str("");
    return app::importProgress(store, file, out_, err_);
  }

  fs::path dir_;
  std::ostringstream out_, err_;
};

// The old phone's store is exported, imported over a used store and into a missing one, and
// exported again.
TEST_F(ProgressTransferTest, ARoundTripRestoresEveryValueAndKeepsTheOldStore) {
  const std::string phone = path("old-phone.db"), newPhone = path("new-phone.db");
  const std::string file = path("progress.json");
  fill(phone, kProgress);
  ASSERT_EQ(exportTo(phone, file), 0) << err_.str();
  EXPECT_EQ(out_.str(), "exported 14 values to " + file + "\n");

  // The new phone has played a little; the import replaces it whole.
  const engine::StoredValues before = {{"TotalEarning", 50}, {"Weapon2", 1}};
  // These two values are not those of the file: TotalEarning differs and Weapon2 is absent there.
  // An import that merged instead of replacing would leave Weapon2 behind.
  fill(newPhone, before);
  ASSERT_EQ(importFrom(newPhone, file), 0) << err_.str();
  const std::string backup = newPhone + ".before-import-1";
  EXPECT_THAT(out_.str(), HasSubstr("imported 14 values"));
  EXPECT_THAT(out_.str(), HasSubstr(backup));
  // The new store must equal the file's values whole, and the copy must hold what was there
  // before.
  EXPECT_EQ(valuesOf(newPhone), kProgress);
  EXPECT_EQ(valuesOf(backup), before);

  // A second import keeps a second copy; and a fresh phone without a store gets one.
  ASSERT_EQ(importFrom(newPhone, file), 0) << err_.str();
  // The number goes up, so the copy of the first import is not overwritten by the second.
  EXPECT_TRUE(fs::exists(newPhone + ".before-import-2"));
  const std::string fresh = path("fresh.db");
  ASSERT_EQ(importFrom(fresh, file), 0) << err_.str();
  EXPECT_EQ(valuesOf(fresh), kProgress);
  // There was no store to keep, so no copy is made.
  EXPECT_FALSE(fs::exists(fresh + ".before-import-1"));

  // Exporting the import gives the same file back.
  ASSERT_EQ(exportTo(newPhone, path("again.json")), 0);
  // Equal bytes show that the file depends on the values alone, not on the store's history or the
  // time of the export.
  EXPECT_EQ(readFile(path("again.json")), readFile(file));
}

// `text` is a function, so a large file is built when its test runs and not for the whole table at
// start. `reason` is a part of the message the import must give.
struct BadFile {
  const char* name;
  std::function<std::string()> text;
  const char* reason;
};

// Puts the entries inside a correct header, so that a refusal can come only from the entries
// themselves.
std::string entries(const std::string& values) {
  return R"({"format": "fps-game progress", "version": 1, "values": [)" + values + "]}";
}

// The keys k0, k1 and so on all differ, so the list breaks the limit on the count and not the rule
// against a key given twice.
std::string manyEntries(size_t n) {
  std::string list;
  for (size_t i = 0; i < n; ++i)
    list += std::string(i ? "," : "") + R"({"key": "k)" + std::to_string(i) + R"(", "int": 1})";
  return entries(list);
}

// Each case breaks a rule and names the words that must appear, so that a refusal for another
// reason does not pass. The limits are tried one step beyond: 2147483648 is the largest 32-bit
// integer plus one, the long text has 1048577 bytes where 1048576 are allowed, and the long list
// has 10001 values. Known keys also have a fixed kind, so a number written as text is refused for
// TotalEarning.
const BadFile kBadFiles[] = {
    {"NotJson", [] { return std::string("this is no progress"); }, "bad JSON"},
    {"Empty", [] { return std::string(); }, "bad JSON"},
    {"Truncated",
     [] {
       // Half of a valid text ends inside the JSON, as a broken-off copy would.
       const std::string whole =
           entries(R"({"key": "TotalEarning", "int": 500}, {"key": "Level", "int": 3})");
       return whole.substr(0, whole.size() / 2);
     },
     "bad JSON"},
    {"NotUtf8", [] { return entries("{\"key\": \"\xff\", \"int\": 1}"); }, "bad JSON"},
    {"AnotherFormat",
     [] { return std::string(R"({"format": "other", "version": 1, "values": []})"); },
     "not a progress file"},
    {"LaterVersion",
     [] { return std::string(R"({"format": "fps-game progress", "version": 2, "values": []})"); },
     "format version 2"},
    {"NoVersion", [] { return std::string(R"({"format": "fps-game progress", "values": []})"); },
     "no format version"},
    {"UnknownTopField",
     [] {
       return std::string(
           R"({"format": "fps-game progress", "version": 1, "values": [], "cheat": true})");
     },
     "unknown field \"cheat\""},
    {"AboveInt32", [] { return entries(R"({"key": "TotalEarning", "int": 2147483648})"); },
     "outside the 32-bit range"},
    {"BelowInt32", [] { return entries(R"({"key": "TotalEarning", "int": -2147483649})"); },
     "outside the 32-bit range"},
    {"HugeNumber",
     [] { return entries(R"({"key": "TotalEarning", "int": 99999999999999999999})"); },
     "not a whole number"},
    {"Float", [] { return entries(R"({"key": "TotalEarning", "int": 2.0})"); },
     "not a whole number"},
    {"IntAsText", [] { return entries(R"({"key": "TotalEarning", "int": "500"})"); },
     "not a whole number"},
    {"TextAsNumber", [] { return entries(R"({"key": "GameOver", "text": 5})"); }, "not a string"},
    {"CashAsText", [] { return entries(R"({"key": "TotalEarning", "text": "1000000"})"); },
     "holds an integer, not a text"},
    {"OutcomeAsInteger", [] { return entries(R"({"key": "GameOver", "int": 1})"); },
     "holds a text, not an integer"},
    {"TutorialRewardAsText", [] { return entries(R"({"key": "TutorialEarning", "text": "150"})"); },
     "holds an integer, not a text"},
    {"LookSensitivityAsText", [] { return entries(R"({"key": "LookSensitivity", "text": "x"})"); },
     "holds an integer, not a text"},
    {"FrameCapAsText", [] { return entries(R"({"key": "FrameCap", "text": "30"})"); },
     "holds an integer, not a text"},
    {"RenderScaleAsText", [] { return entries(R"({"key": "RenderScale", "text": "50"})"); },
     "holds an integer, not a text"},
    {"TouchLayoutAsInteger", [] { return entries(R"({"key": "TouchLayout", "int": 3})"); },
     "holds a text, not an integer"},
    {"BothKinds", [] { return entries(R"({"key": "A", "int": 1, "text": "x"})"); },
     "exactly one value"},
    {"NoValue", [] { return entries(R"({"key": "A"})"); }, "exactly one value"},
    {"NoKey", [] { return entries(R"({"int": 1})"); }, "has no key"},
    {"UnknownEntryField", [] { return entries(R"({"key": "A", "int": 1, "float": 2})"); },
     "unknown field \"float\""},
    {"KeyTwice", [] { return entries(R"({"key": "A", "int": 1}, {"key": "A", "int": 2})"); },
     "given twice"},
    {"FieldTwice", [] { return entries(R"({"key": "A", "int": 1, "int": 2})"); }, "appears twice"},
    {"BadHex", [] { return entries(R"({"keyHex": "4g", "int": 1})"); }, "hex digits"},
    {"KeyTooLong",
     [] { return entries(R"({"key": ")" + std::string(1025, 'k') + R"(", "int": 1})"); },
     "1025 bytes long"},
    {"TextTooLong",
     [] { return entries(R"({"key": "A", "text": ")" + std::string((1 << 20) + 1, 't') + "\"}"); },
     "bytes long (at most 1048576)"},
    {"TooManyValues", [] { return manyEntries(app::kProgressMaxValues + 1); }, "10001 values"},
    {"FileTooBig",
     [] {
       // Spaces after the closing brace are valid JSON, so the size is the one thing wrong with
       // this file.
       return entries(R"({"key": "A", "int": 1})") + std::string(app::kProgressMaxFileBytes, ' ');
     },
     "bytes (at most 33554432)"},
};

// Prints the case's name in place of the struct's bytes.
void PrintTo(const BadFile& f, std::ostream* os) {
  *os << f.name;
}

// The base fixture is already a test class, so the parameter comes in through WithParamInterface;
// a second test base would not work.
class BadProgressFileTest : public ProgressTransferTest,
                            public ::testing::WithParamInterface<BadFile> {};

// A refusal must leave three things alone: the values in the store, the standard output, and the
// folder, where no copy may appear. The missing copy shows that the file is checked before the
// store is touched.
TEST_P(BadProgressFileTest, IsRefusedWithTheStoreUnchanged) {
  const std::string store = path("save.db"), file = path("progress.json");
  fill(store, kProgress);
  writeFile(file, GetParam().text());
  EXPECT_EQ(importFrom(store, file), 1);
  EXPECT_THAT(err_.str(), HasSubstr("cannot import " + file));
  EXPECT_THAT(err_.str(), HasSubstr(GetParam().reason));
  EXPECT_THAT(err_.str(), HasSubstr("nothing was changed"));
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(valuesOf(store), kProgress);
  EXPECT_FALSE(fs::exists(store + ".before-import-1"));
}

INSTANTIATE_TEST_SUITE_P(Files, BadProgressFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressTransferTest, WhatIsNoProgressFileOrNoStoreIsRefused) {
  const std::string store = path("save.db");
  fill(store, kProgress);
  fs::create_directory(path("folder"));
  // The device file would deliver bytes without end, so it has to be turned down by its kind,
  // before anything is read.
  const std::pair<std::string, const char*> imports[] = {
      {path("missing.json"), "no such file"},
      {path("folder"), "not a regular file"},
      {"/dev/zero", "not a regular file"},
      // A regular file by its kind whose every read fails.
      {"/proc/self/mem", "it cannot be read"},
  };
  for (const auto& [file, reason] : imports) {
    EXPECT_EQ(importFrom(store, file), 1) << file;
    EXPECT_THAT(err_.str(), HasSubstr(reason));
  }
  EXPECT_EQ(importFrom(":memory:", path("missing.json")), 1);
  // None of the refused imports touched the store.
  EXPECT_EQ(valuesOf(store), kProgress);

  // Exports that would leave a file the import refuses, or nothing to export.
  EXPECT_EQ(exportTo(path("no-store.db"), path("out.json")), 1);
  EXPECT_THAT(err_.str(), HasSubstr("no store there"));
  // Opening a store can create it, so the failed export must not leave an empty one behind.
  EXPECT_FALSE(fs::exists(path("no-store.db")));
  EXPECT_EQ(exportTo(":memory:", path("out.json")), 1);
  // This adds a key of 2000 bytes to the store. The import would refuse such a key, so the export
  // does too, rather than write a file that cannot be read back.
  fill(store, {{std::string(2000, 'k'), 1}});
  EXPECT_EQ(exportTo(store, path("out.json")), 1);
  EXPECT_THAT(err_.str(), HasSubstr("2000 bytes long"));
  const std::string odd = path("odd.db");
  // The kinds of known keys hold for exports as well: TotalEarning as a text stops the export.
  fill(odd, {{"TotalEarning", std::string("lots")}});
  EXPECT_EQ(exportTo(odd, path("out.json")), 1);
  EXPECT_THAT(err_.str(), HasSubstr("holds an integer, not a text"));
  EXPECT_EQ(exportTo(store, path("folder")), 1);
  // The failed exports leave neither the file nor its partial form.
  EXPECT_FALSE(fs::exists(path("out.json")));
  EXPECT_FALSE(fs::exists(path("out.json.partial")));
}

// Where an export may not write, and what it leaves there: the store and its own files, anything
// but a regular file; a symbolic link is written through.
TEST_F(ProgressTransferTest, AnExportWritesOnlyARegularFileAndNeverTheStore) {
  const std::string store = path("save.db");
  fill(store, kProgress);
  const std::string storeBytes = readFile(store);
  fs::create_directory(path("folder"));
  // Opening a pipe for writing waits for a reader, so an export that did not look at the kind
  // first would hang here.
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0644), 0);
  // A hard link is the same file under another name, which comparing paths would not show.
  fs::create_hard_link(store, path("hard-link.db"));
  fs::create_symlink(store, path("link-to-store"));
  fs::create_symlink(path("nowhere"), path("dangling"));
  // Making a device node needs root, so that case is left out for other users.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(mknod(path("device").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  }
  struct Refused {
    std::string target;
    const char* reason;
  };
  // The store is reached by its plain path, by another spelling, by a hard link and by a symbolic
  // link. The wal, shm and lock names are refused by name, beside the store they belong to.
  std::vector<Refused> refused = {
      {store, "the store itself"},
      {path("./save.db"), "the store itself"},
      {path("hard-link.db"), "the store itself"},
      {path("link-to-store"), "the store itself"},
      {store + "-wal", "the store's own wal file"},
      {store + "-shm", "the store's own shm file"},
      {store + ".lock", "the store's own lock file"},
      {path("folder"), "a folder, not a regular file"},
      {path("pipe"), "a pipe, not a regular file"},
      {path("dangling"), "a symbolic link to nothing"},
  };
  if (root) refused.push_back({path("device"), "a character device, not a regular file"});
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.target);
    EXPECT_EQ(exportTo(store, r.target), 1);
    EXPECT_THAT(err_.str(), HasSubstr(r.reason));
    // No success message may appear for a refused target.
    EXPECT_EQ(out_.str(), "");
  }
  // The bytes are compared first, before valuesOf opens the store itself.
  EXPECT_EQ(readFile(store), storeBytes);
  EXPECT_EQ(valuesOf(store), kProgress);
  // The refused targets are still what they were, and the target of the dangling link was not
  // created.
  EXPECT_TRUE(fs::is_fifo(path("pipe")));
  EXPECT_TRUE(fs::is_symlink(path("dangling")));
  EXPECT_FALSE(fs::exists(path("nowhere")));
  if (root) {
    EXPECT_TRUE(fs::is_character_file(path("device")));
  }

  // A link to a file of the player's: the file gets the progress, the link stays a link.
  writeFile(path("old.json"), "old");
  fs::create_symlink(path("old.json"), path("progress.json"));
  ASSERT_EQ(exportTo(store, path("progress.json")), 0) << err_.str();
  EXPECT_TRUE(fs::is_symlink(path("progress.json")));
  engine::StoredValues back;
  std::string why;
  // Reading the link's target and not the link shows that the progress went into the player's
  // file.
  ASSERT_TRUE(app::parseProgress(readFile(path("old.json")), back, why)) << why;
  EXPECT_EQ(back, kProgress);
  // After a successful export, too, no partial file remains in the folder.
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".partial"), std::string::npos) << e.path();
}

// An export reads the store as it lies: a damaged one is neither moved nor repaired.
TEST_F(ProgressTransferTest, AnExportNeverChangesTheStoreAndSaysWhatItCouldNotRead) {
  const std::string store = path("save.db");
  {
    // The store is closed at the end of this block, so the listing and the raw bytes below are of
    // a store at rest. Its 200 texts of 200 bytes spread over many pages, so losing one page loses
    // only some of them.
    auto s = engine::SqliteStore::open(store, nullptr);
    for (int i = 0; i < 200; ++i) s->setString("key" + std::to_string(i), std::string(200, 'v'));
    s->setInt("TotalEarning", 12345);
  }
  auto filesHere = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    // A directory is listed in no fixed order, so the names are sorted to make two lists
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
  };
  // A sound store: nothing is made beside it.
  const std::vector<std::string> before = filesHere();
  ASSERT_EQ(exportTo(store, path("sound.json")), 0) << err_.str();
  EXPECT_EQ(out_.str(), "exported 201 values to " + path("sound.json") + "\n");
  std::vector<std::string> withExport = before;
  // The one new name allowed is the export itself; a log, lock or copy beside the store would fail
  // the comparison.
  withExport.push_back("sound.json");
  std::sort(withExport.begin(), withExport.end());
  EXPECT_EQ(filesHere(), withExport);

  // Damaged pages: what can be read is exported, the rest is named, and the run fails.
  std::string bytes = readFile(store);
  // Zeroes the fourth block of 4096 bytes, offsets 12288 to 16383. The length stays the same and
  // the file's header at the start is intact, so the store still opens as a database with a hole
  // in it.
  bytes.replace(3 * 4096, 4096, std::string(4096, '\0'));
  writeFile(store, bytes);
  // The exit code is 1 although a file is written, so a partial export cannot pass for a full one.
  EXPECT_EQ(exportTo(store, path("damaged.json")), 1);
  EXPECT_THAT(err_.str(),
              AllOf(HasSubstr("is damaged"), HasSubstr("values that could still be read"),
                    HasSubstr("an unknown number lost")));
  EXPECT_EQ(out_.str(), "");
  engine::StoredValues partial;
  std::string why;
  // What was saved must itself be a valid progress file that the import can take.
  ASSERT_TRUE(app::parseProgress(readFile(path("damaged.json")), partial, why)) << why;
  // More than 100 of the 201 values must survive, and fewer than all, or the damage was not
  // noticed.
  EXPECT_GT(partial.size(), 100u);
  EXPECT_LT(partial.size(), 201u);
  // The damaged store keeps its bytes and its name: it is neither repaired nor set aside under a
  // .corrupt name.
  EXPECT_EQ(readFile(store), bytes);
  EXPECT_FALSE(fs::exists(store + ".corrupt-1"));

  // Not a store at all: nothing is written.
  const std::string noise(8192, 'x');
  writeFile(store, noise);
  EXPECT_EQ(exportTo(store, path("noise.json")), 1);
  EXPECT_THAT(err_.str(), HasSubstr("the store is damaged"));
  EXPECT_FALSE(fs::exists(path("noise.json")));
  EXPECT_EQ(readFile(store), noise);
  EXPECT_FALSE(fs::exists(store + ".corrupt-1"));
}

}  // namespace
