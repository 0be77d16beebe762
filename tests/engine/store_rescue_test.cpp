// Stores that cannot be used as they are: damaged pages, files this user may read but not write,
// paths that are no file at all. None may lose a value that can still be read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/save_store.h"
#include "engine/store_files.h"

namespace engine {
namespace {

using namespace store_test;  // NOLINT: the helpers of every store test
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr size_t kPage = 4096;

std::string valueOf(int i) {
  return std::string(200, static_cast<char>('a' + i % 26)) + std::to_string(i);
}

// 200 texts of about 200 bytes: a root page over a dozen leaves.
void makeBigStore(const std::string& path) {
  auto store = SqliteStore::open(path, nullptr);
  for (int i = 0; i < 200; ++i) store->setString("key" + std::to_string(i), valueOf(i));
  store->setInt("TotalEarning", 1500);
}

struct Damage {
  const char* name;
  std::vector<size_t> pages;  // counted from 0; page 0 holds the file header
  size_t atLeastSaved;
};

const Damage kDamages[] = {
    {"OneLeaf", {2}, 150},
    {"TheTablesRoot", {1}, 150},  // no b-tree walk gets past it; the leaves are read one by one
    {"TwoPagesApart", {3, 8}, 120},
};

class DamagedStoreTest : public ::testing::TestWithParam<Damage> {
 protected:
  TempDir dir_;
  std::string path_ = dir_.file("save.db");
  LogSink log_;
};

TEST_P(DamagedStoreTest, TheFreshStoreStartsWithEveryValueThatCanStillBeRead) {
  makeBigStore(path_);
  std::string bytes = readFile(path_);
  for (size_t page : GetParam().pages) {
    ASSERT_GT(bytes.size(), (page + 1) * kPage);
    bytes.replace(page * kPage, kPage, randomBytes(kPage, static_cast<unsigned>(page)));
  }
  writeFile(path_, bytes);

  size_t saved = 0;
  {
    auto store = SqliteStore::open(path_, log_.fn());
    for (int i = 0; i < 200; ++i) {
      const std::string got = store->getString("key" + std::to_string(i));
      if (got.empty()) continue;
      EXPECT_EQ(got, valueOf(i)) << "key" << i << " came back wrong";
      ++saved;
    }
    if (store->getInt("TotalEarning") != 0) {
      EXPECT_EQ(store->getInt("TotalEarning"), 1500);
      ++saved;
    }
    EXPECT_GE(saved, GetParam().atLeastSaved);
    // A page of entries that cannot be read tells nothing of how many it held.
    const std::string counts = std::to_string(saved) + " saved, an unknown number lost";
    EXPECT_THAT(log_.lines, ElementsAre(AllOf(HasSubstr(path_ + ".corrupt-1"), HasSubstr("damaged"),
                                              HasSubstr(counts), HasSubstr("lost"))));
    EXPECT_THAT(store->notice(), HasSubstr(std::to_string(saved) +
                                           " values were recovered, an unknown number lost"));
  }
  EXPECT_EQ(readFile(path_ + ".corrupt-1"), bytes);  // the damaged file is kept as it was

  // The rescued values were written to the fresh store, not just read into this session.
  log_.lines.clear();
  auto again = SqliteStore::open(path_, log_.fn());
  EXPECT_THAT(log_.lines, IsEmpty());
  EXPECT_EQ(again->values().size(), saved);
  EXPECT_EQ(again->notice(), "");
}

INSTANTIATE_TEST_SUITE_P(Pages, DamagedStoreTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// Pages of entries that are gone: the counts say what was recovered and never claim to know how
// many were lost.
struct LostPages {
  const char* name;
  int values;
  std::vector<size_t> pages;  // counted from 0
  bool zeroed;                // zeros rather than random bytes
};

const LostPages kLostPages[] = {
    {"SixValuesRandomBytesOnTheirOnlyPage", 6, {1}, false},
    {"ManyValuesOneZeroedLeaf", 402, {5}, true},
    {"ManyValuesManyZeroedLeaves", 402, {3, 4, 5, 6, 7, 8, 9, 10}, true},
};

class LostPagesTest : public ::testing::TestWithParam<LostPages> {};

TEST_P(LostPagesTest, TheCountsSayWhatWasRecoveredAndNeverThatNothingWasLost) {
  TempDir dir;
  const std::string path = dir.file("save.db");
  {
    auto store = SqliteStore::open(path, nullptr);
    for (int i = 0; i < GetParam().values; ++i)
      store->setString("key" + std::to_string(i), valueOf(i));
  }
  std::string bytes = readFile(path);
  for (size_t page : GetParam().pages) {
    ASSERT_GT(bytes.size(), (page + 1) * kPage);
    bytes.replace(page * kPage, kPage,
                  GetParam().zeroed ? std::string(kPage, '\0') : randomBytes(kPage, 7));
  }
  writeFile(path, bytes);
  LogSink log;
  auto store = SqliteStore::open(path, log.fn());
  const size_t recovered = store->values().size();
  EXPECT_LT(recovered, static_cast<size_t>(GetParam().values));
  EXPECT_EQ(store->notice(), "The save file was damaged: " + std::to_string(recovered) +
                                 " values were recovered, an unknown number lost.");
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_THAT(log.lines[0],
              HasSubstr(std::to_string(recovered) + " saved, an unknown number lost"));
}

INSTANTIATE_TEST_SUITE_P(Pages, LostPagesTest, ::testing::ValuesIn(kLostPages),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Readable, not writable. As root, permission bits do not bind, so the store is opened by a
// child that has become another user; the child reports what it saw on a pipe.

struct Seen {
  std::map<std::string, std::string> values;  // every value as text
  std::string notice;
  std::vector<std::string> log;
  bool ok = false;
};

Seen openAsAnotherUser(const std::string& path, bool asNobody) {
  int out[2];
  if (pipe(out) != 0) return {};
  ChildGuard child;
  child.pid = fork();
  if (child.pid == 0) {
    close(out[0]);
    if (asNobody && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    std::string report;
    {
      std::vector<std::string> log;
      auto store = SqliteStore::open(path, [&](const std::string& l) { log.push_back(l); });
      for (const auto& [key, value] : store->values()) {
        const int32_t* n = std::get_if<int32_t>(&value);
        report +=
            "value\t" + key + "\t" + (n ? std::to_string(*n) : std::get<std::string>(value)) + "\n";
      }
      store->setInt("Coins", 43);  // the session plays on in memory
      store->commit();
      store->checkpoint();
      if (store->getInt("Coins") != 43) report += "log\tthe session lost its own write\n";
      report += "notice\t" + store->notice() + "\n";
      for (const std::string& l : log) report += "log\t" + l + "\n";
    }
    const ssize_t written = write(out[1], report.data(), report.size());
    _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 4);
  }
  close(out[1]);
  int status = 0;
  const std::string text = child.readAllAndWait(out[0], status);
  Seen seen;
  seen.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    const std::string kind = line.substr(0, tab), rest = line.substr(tab + 1);
    if (kind == "value") {
      const size_t t2 = rest.find('\t');
      seen.values[rest.substr(0, t2)] = rest.substr(t2 + 1);
    } else if (kind == "notice") {
      seen.notice = rest;
    } else {
      seen.log.push_back(rest);
    }
  }
  return seen;
}

struct Unwritable {
  const char* name;
  bool rootOnly;     // needs a second user
  bool journalLeft;  // the last frames are still in the WAL, as after a killed game
  mode_t fileMode;
  mode_t folderMode;
};

const Unwritable kUnwritables[] = {
    {"ReadOnlyFile", false, false, 0444, 0755},
    {"ReadOnlyFolder", false, false, 0666, 0555},
    {"ReadOnlyFolderWithTheJournalOfAKilledGame", false, true, 0666, 0555},
    {"AnotherUsersFile", true, false, 0644, 0755},
    {"AnotherUsersFileWithItsJournal", true, true, 0644, 0755},
};

class UnwritableStoreTest : public ::testing::TestWithParam<Unwritable> {
 protected:
  TempDir dir_;
  std::string folder_ = dir_.file("saves");
  std::string path_ = folder_ + "/save.db";
};

TEST_P(UnwritableStoreTest, IsReadAndPlayedWithAndNeverMoved) {
  const Unwritable& c = GetParam();
  const bool root = geteuid() == 0;
  if (c.rootOnly && !root) GTEST_SKIP() << "needs a second user to own the file";
  ASSERT_TRUE(fs::create_directory(folder_));
  {
    auto store = SqliteStore::open(path_, nullptr);
    store->setInt("TotalEarning", 1200);
    store->setString("GameOver", "LevelComplete");
  }
  if (c.journalLeft) {
    RawDb raw(path_);
    sqlite3_db_config(raw.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    raw.exec("UPDATE save_values SET int_value = 1700 WHERE key = 'TotalEarning'");
  }
  ASSERT_EQ(exists(path_ + "-wal"), c.journalLeft);
  std::map<std::string, std::string> before;
  for (const char* suffix : {"", "-wal", "-shm"}) before[suffix] = readFile(path_ + suffix);
  const std::vector<std::string> filesBefore = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().string());
    return names;
  }();
  chmod(dir_.file("").c_str(), 0755);  // the other user must reach the folder
  chmod(path_.c_str(), c.fileMode);
  chmod(folder_.c_str(), c.folderMode);

  const Seen seen = openAsAnotherUser(path_, root);
  chmod(folder_.c_str(), 0755);
  ASSERT_TRUE(seen.ok);
  ASSERT_EQ(seen.values.count("TotalEarning"), 1u) << ::testing::PrintToString(seen.log);

  EXPECT_EQ(seen.values.at("TotalEarning"), c.journalLeft ? "1700" : "1200");
  EXPECT_EQ(seen.values.at("GameOver"), "LevelComplete");
  EXPECT_THAT(seen.notice, HasSubstr("will not be saved"));
  EXPECT_THAT(seen.log,
              ElementsAre(AllOf(HasSubstr(path_), HasSubstr("can be read but not written"),
                                HasSubstr("NOT BE SAVED"))));
  // Never moved, never changed, nothing new beside it.
  for (const auto& [suffix, bytes] : before) EXPECT_EQ(readFile(path_ + suffix), bytes) << suffix;
  std::vector<std::string> filesAfter;
  for (const auto& e : fs::directory_iterator(folder_)) filesAfter.push_back(e.path().string());
  EXPECT_THAT(filesAfter, ::testing::UnorderedElementsAreArray(filesBefore));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwritableStoreTest, ::testing::ValuesIn(kUnwritables),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StorePathTest, APathThatIsNoFileIsRefusedAndNothingAppearsBesideIt) {
  TempDir dir;
  ASSERT_TRUE(fs::create_directory(dir.file("folder")));
  const std::string paths[] = {"/dev/null", dir.file("folder")};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    LogSink log;
    {
      auto store = SqliteStore::open(path, log.fn());
      EXPECT_FALSE(store->saving());
      store->setInt("Coins", 3);
      store->commit();
      store->checkpoint();
      EXPECT_EQ(store->getInt("Coins"), 3);
      EXPECT_THAT(store->notice(), HasSubstr("will not be saved"));
    }
    EXPECT_THAT(log.lines, ElementsAre(AllOf(HasSubstr(path), HasSubstr("not a save file"),
                                             HasSubstr("NOT BE SAVED"))));
    for (const char* suffix : {"-journal", "-wal", "-shm", ".corrupt-1"})
      EXPECT_FALSE(exists(path + suffix)) << suffix;
  }
  EXPECT_TRUE(fs::is_directory(dir.file("folder")));
  EXPECT_TRUE(fs::is_empty(dir.file("folder")));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(StoreBusyTest, AnotherWriterBusyAtOpeningIsNoReasonToStopSaving) {
  store_test::TempDir dir;
  const std::string path = dir.file("save.db");
  store_test::makeStore(path, 1);
  store_test::LogSink log;
  std::unique_ptr<SqliteStore> store;
  {
    store_test::RawDb other(path);
    other.exec("BEGIN IMMEDIATE");
    store = SqliteStore::open(path, log.fn());
  }
  EXPECT_TRUE(store->saving());
  EXPECT_EQ(store->notice(), "");
  EXPECT_EQ(store->getString("key0"), std::string(200, 'a'));
  store->setInt("Coins", 4);
  store->commit();
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
  EXPECT_EQ(SqliteStore::open(path, nullptr)->getInt("Coins"), 4);
}

}  // namespace
}  // namespace engine
