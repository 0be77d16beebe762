// The store under the faults a phone has: a full disk at the start or in the middle of a game, a
// second copy of the game on the same file, and a journal beside the file that is not its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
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

// The store's exact notice text, compared whole below, so a change of wording in the store must be
// made here too.
constexpr const char* kDiskFull = "the disk is full: progress is not being saved";

// What a child process saw, as "name\tvalue" lines on a pipe; "skip" when it could not set up.
using Report = std::map<std::string, std::string>;

// Forks so that mounts, a replaced default VFS or a second opener stay out of the test process.
// Expectations checked in the child would not reach the parent's results, so `body` records
// strings and the parent asserts on the map returned here. A child that exits badly adds the key
// "failed", which callers check before reading anything else.
Report inChild(const std::function<void(Report&)>& body) {
  int out[2];
  if (pipe(out) != 0) return {{"skip", "no pipe"}};
  ChildGuard child;
  child.pid = fork();
  if (child.pid == 0) {
    close(out[0]);
    Report report;
    body(report);
    std::string text;
    for (const auto& [k, v] : report) {
      std::string flat = v;
      // A newline inside a value would be read as the start of the next entry, so it travels as
      // '|': "a\nb" arrives as "a|b".
      for (char& c : flat)
        if (c == '\n') c = '|';
      text += k + "\t" + flat + "\n";
    }
    const ssize_t written = write(out[1], text.data(), text.size());
    // `_exit` skips static destructors, exit handlers and the destructors of objects copied from
    // the parent by the fork, such as a store the parent still has open. The body's own locals are
    // already gone, so its stores have closed. A short write ends in code 4, which the parent
    // turns into "failed".
    _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 4);
  }
  // The parent's copy of the write end has to go first: while it is open the read below never
  // reaches the end of the pipe.
  close(out[1]);
  int status = 0;
  // Reads to the end before waiting. The other way round, a report larger than the pipe's buffer
  // would leave the child stuck in `write` and the parent stuck in the wait.
  const std::string text = child.readAllAndWait(out[0], status);
  Report report;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    report[line.substr(0, tab)] = tab == std::string::npos ? "" : line.substr(tab + 1);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    report["failed"] = "the child did not end well";
  return report;
}

// Lines "a" and "b" give "a|b", and no lines give "", which is how the tests below see that a
// store logged nothing.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += (out.empty() ? "" : "|") + l;
  return out;
}

// ---------------------------------------------------------------------------------------------
// A full disk: a real one where this machine lets a test mount a small tmpfs (in a mount
// namespace of the child's own), and SQLite's file layer refusing writes everywhere.

struct Disk {
  // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores and
  // must differ between entries.
  const char* name;
  // In the child: makes `dir` a disk that can fill up; the reason when this machine cannot.
  std::function<std::string(const std::string& dir)> setUp;
  // Called in the child after `setUp`: true uses up the space, false gives it back, and a test may
  // go from one to the other while a store is open.
  std::function<void(const std::string& dir, bool full)> fill;
};

// Keeps the VFS alive between `setUp` and the later calls of `fill`. It is filled in the child
// alone, so the parent's pointer stays null and its SQLite keeps the normal file layer.
std::unique_ptr<FullDiskVfs>& vfs() {
  static std::unique_ptr<FullDiskVfs> v;
  return v;
}

const Disk kDisks[] = {
    {"SmallTmpfs",
     [](const std::string& dir) -> std::string {
       // Needs a privilege many machines withhold; the reason returned here ends up as the test's
       // skip message. The namespace, and the tmpfs mounted in it, go away with the child.
       if (unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + strerror(errno);
       // A new namespace can still share mount events with the one it was copied from. Making the
       // whole tree private first keeps the tmpfs below from appearing outside the child.
       if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
         return std::string("mounts not private: ") + strerror(errno);
       if (mount("fps-test", dir.c_str(), "tmpfs", 0, "size=256k") != 0)
         return std::string("no tmpfs: ") + strerror(errno);
       return {};
     },
     [](const std::string& dir, bool full) {
       const std::string filler = dir + "/filler";
       if (!full) {
         fs::remove(filler);
         return;
       }
       std::ofstream f(filler, std::ios::binary);
       const std::string block(4096, 'f');
       // The loop's condition does the work: it writes 4 KiB blocks until one fails, at most 64 of
       // them on the 256 KiB disk. Flushing each block brings the failure out at once instead of
       // leaving the data in the stream's buffer.
       while (f.write(block.data(), block.size()) && f.flush()) {
       }
     }},
    {"RefusedBySqlitesFileLayer",
     [](const std::string&) -> std::string {
       // Registers itself as SQLite's default VFS, so it has to exist before the first store is
       // opened; `play` runs `setUp` ahead of the body for this.
       vfs() = std::make_unique<FullDiskVfs>();
       return {};
     },
     [](const std::string&, bool full) { vfs()->full = full; }},
};

// GoogleTest finds this by argument-dependent lookup and prints the disk's name for the parameter
// instead of its raw bytes.
void PrintTo(const Disk& d, std::ostream* os) {
  *os << d.name;
}

class FullDiskTest : public ::testing::TestWithParam<Disk> {
 protected:
  // The three members are initialized in this order, each from the one before, so they cannot be
  // rearranged.
  TempDir dir_;
  // A subfolder of its own, so that the tmpfs covers just the store's files and not the whole
  // temporary folder.
  std::string folder_ = dir_.file("saves");
  std::string path_ = folder_ + "/save.db";

  void SetUp() override { ASSERT_TRUE(fs::create_directory(folder_)); }
  // Runs the set-up and then `body` in one child, since the mount or the VFS exists only there.
  // When the set-up gives a reason, `body` is not run and the report holds "skip" alone, so
  // callers look for that key before using `at`.
  Report play(const std::function<void(Report&)>& body) {
    Report report = inChild([&](Report& r) {
      const std::string why = GetParam().setUp(folder_);
      if (!why.empty()) {
        r["skip"] = why;
        return;
      }
      body(r);
    });
    return report;
  }
};

TEST_P(FullDiskTest, AtTheStartTheGamePlaysFromTheStoreAndTheNextStartWithSpaceReadsIt) {
  const Report r = play([&](Report& r) {
    // The temporary store closes at the end of this statement, and closing commits the value; no
    // explicit commit is needed.
    SqliteStore::open(path_, nullptr)->setInt("TotalEarning", 12345);
    GetParam().fill(folder_, true);
    // The second start shows that the first one, which played on to 12845 in memory, left the file
    // at 12345 and still readable.
    for (const char* start : {"first", "second"}) {  // each start on the full disk
      LogSink log;
      auto store = SqliteStore::open(path_, log.fn());
      r[std::string(start) + ".balance"] = std::to_string(store->getInt("TotalEarning"));
      r[std::string(start) + ".notice"] = store->notice();
      r[std::string(start) + ".unsaved"] = store->unsaved() ? "yes" : "no";
      r[std::string(start) + ".log"] = joined(log.lines);
      store->setInt("TotalEarning", 12845);  // played on, not saved
      store->commit();
      r[std::string(start) + ".played"] = std::to_string(store->getInt("TotalEarning"));
    }
    GetParam().fill(folder_, false);
    LogSink log;
    auto store = SqliteStore::open(path_, log.fn());
    r["freed.balance"] = std::to_string(store->getInt("TotalEarning"));
    r["freed.notice"] = store->notice();
    r["freed.log"] = joined(log.lines);
    std::string files;
    for (const auto& e : fs::directory_iterator(folder_))
      files += e.path().filename().string() + " ";
    r["files"] = files;
  });
  if (r.count("skip")) GTEST_SKIP() << r.at("skip");
  ASSERT_EQ(r.count("failed"), 0u);
  for (const char* start : {"first", "second"}) {
    SCOPED_TRACE(start);
    const std::string s = start;
    EXPECT_EQ(r.at(s + ".balance"), "12345");
    EXPECT_EQ(r.at(s + ".notice"), kDiskFull);
    EXPECT_EQ(r.at(s + ".unsaved"), "yes");
    EXPECT_THAT(r.at(s + ".log"),
                AllOf(HasSubstr(path_), HasSubstr("left it untouched"), HasSubstr("NOT BE SAVED")));
    EXPECT_EQ(r.at(s + ".played"), "12845");
  }
  EXPECT_EQ(r.at("freed.balance"), "12345");
  EXPECT_EQ(r.at("freed.notice"), "");
  EXPECT_EQ(r.at("freed.log"), "");
  // A full disk must not be mistaken for a damaged file, which would leave a file with "corrupt"
  // in its name in the folder.
  EXPECT_THAT(r.at("files"), ::testing::Not(HasSubstr("corrupt")));
}

TEST_P(FullDiskTest, InTheMiddleOfAGameTheNoticeLastsUntilSavingWorksAndNothingIsDropped) {
  const Report r = play([&](Report& r) {
    LogSink log;
    auto store = SqliteStore::open(path_, log.fn());
    store->setInt("TotalEarning", 1004);
    store->commit();
    GetParam().fill(folder_, true);
    // Thirty-five commits fail in a row, but `balance % 3` reuses the keys Frame0 to Frame2. What
    // must be saved at the end is therefore the last balance, 1039, and three strings of 3,000
    // characters.
    for (int32_t balance = 1005; balance <= 1039; ++balance) {  // frame after frame
      store->setInt("TotalEarning", balance);
      store->setString("Frame" + std::to_string(balance % 3), std::string(3000, 'x'));
      store->commit();
      if (balance == 1005) {
        r["first.notice"] = store->notice();
        r["first.unsaved"] = store->unsaved() ? "yes" : "no";
      }
    }
    // A checkpoint on the full disk must not clear the notice or the unsaved state, which are read
    // again right after it.
    store->checkpoint();
    r["full.notice"] = store->notice();
    r["full.unsaved"] = store->unsaved() ? "yes" : "no";
    r["full.log"] = joined(log.lines);
    GetParam().fill(folder_, false);
    // Drops the failure lines, so "freed.log" holds only what the store logs once there is space.
    log.lines.clear();
    store->commit();  // nothing new this frame: the queue from the full disk goes now
    r["freed.notice"] = store->notice();
    r["freed.unsaved"] = store->unsaved() ? "yes" : "no";
    r["freed.log"] = joined(log.lines);
    store.reset();
    auto again = SqliteStore::open(path_, nullptr);
    r["reopened.balance"] = std::to_string(again->getInt("TotalEarning"));
    r["reopened.frames"] = again->getString("Frame0").size() == 3000 ? "yes" : "no";
  });
  if (r.count("skip")) GTEST_SKIP() << r.at("skip");
  ASSERT_EQ(r.count("failed"), 0u);
  EXPECT_EQ(r.at("first.notice"), kDiskFull) << "told at the first failed commit";
  EXPECT_EQ(r.at("first.unsaved"), "yes");
  EXPECT_EQ(r.at("full.notice"), kDiskFull);
  EXPECT_EQ(r.at("full.unsaved"), "yes");
  EXPECT_THAT(r.at("full.log"), HasSubstr("could not save"));
  EXPECT_EQ(r.at("freed.notice"), "");
  EXPECT_EQ(r.at("freed.unsaved"), "no");
  EXPECT_THAT(r.at("freed.log"), HasSubstr("works again"));
  EXPECT_EQ(r.at("reopened.balance"), "1039");
  EXPECT_EQ(r.at("reopened.frames"), "yes");
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDiskTest, ::testing::ValuesIn(kDisks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StoreFaults, ANoticeFromTheStartReturnsWhenSavingWorksAgain) {
  TempDir dir;
  const std::string path = dir.file("save.db");
  // Random bytes are not a SQLite file, so opening sets them aside and the store starts with a
  // notice. The fixed seed gives the same bytes on every run.
  writeFile(path, randomBytes(8192, 5));
  // Declared before the store so that it is destroyed after it: the store's open files go through
  // this object's functions until they are closed.
  FullDiskVfs disk;
  auto store = SqliteStore::open(path, nullptr);
  const std::string setAside = store->notice();
  ASSERT_THAT(setAside, HasSubstr("set aside"));
  EXPECT_FALSE(store->unsaved());
  disk.full = true;
  store->setInt("Coins", 1);
  store->commit();
  EXPECT_EQ(store->notice(), kDiskFull);
  EXPECT_TRUE(store->unsaved());
  disk.full = false;
  store->commit();
  // The failure's notice covers the earlier one without replacing it; once a commit succeeds, the
  // text from the start is returned again.
  EXPECT_EQ(store->notice(), setAside);
  EXPECT_FALSE(store->unsaved());
  store.reset();
}

// What the window shows: a passing notice for its first seconds, a notice of progress not being
// saved for as long as that lasts.
class NoticeStore : public ForwardingStore {
 public:
  std::string notice() const override { return text; }
  bool unsaved() const override { return failing; }
  std::string text;
  bool failing = false;
};

// Times are seconds passed in by hand, so nothing waits. A passing notice is timed from when its
// text changes: the text back at 3700 is shown again, although it was first seen at 0, and is gone
// by 3700 + `passing` + 1.
TEST(StoreFaults, TheWindowShowsANoticeOfUnsavedProgressForAsLongAsItLasts) {
  NoticeStore store;
  StoreNoticeShown shown;
  const double passing = StoreNoticeShown::kPassingSeconds;
  EXPECT_EQ(shown.at(store, 0), "");
  // Set aside at the start: shown for the first seconds only.
  store.text = "The save file could not be read and was set aside; a new game begins.";
  EXPECT_EQ(shown.at(store, 0), store.text);
  EXPECT_EQ(shown.at(store, passing - 0.5), store.text);
  EXPECT_EQ(shown.at(store, passing + 0.5), "");
  // A commit fails an hour into the game: shown at once and for as long as it fails.
  store.text = kDiskFull;
  store.failing = true;
  EXPECT_EQ(shown.at(store, 3600), kDiskFull);
  EXPECT_EQ(shown.at(store, 3600 + 10 * passing), kDiskFull);
  // Saving works again: the old notice is back, and had its time long ago.
  store.text = "The save file could not be read and was set aside; a new game begins.";
  store.failing = false;
  EXPECT_EQ(shown.at(store, 3700), store.text) << "a change of notice is shown anew";
  EXPECT_EQ(shown.at(store, 3700 + passing + 1), "");
  store.text = "";
  EXPECT_EQ(shown.at(store, 3800), "");
}

// ---------------------------------------------------------------------------------------------
// Two copies of the game on one store: the first writes, the second reads and saves nothing.

constexpr const char* kOpenElsewhere =
    "the progress is open in another copy of the game and will not be saved here";

TEST(TwoCopies, TheSecondCopyReadsTheStoreSavesNothingAndSaysSo) {
  TempDir dir;
  const std::string path = dir.file("save.db");
  SqliteStore::open(path, nullptr)->setInt("TotalEarning", 12345);

  LogSink firstLog;
  // Stays open across the fork below, so the child's open meets a live first copy. The child must
  // not touch this object and opens the path anew.
  auto first = SqliteStore::open(path, firstLog.fn());
  ASSERT_EQ(first->notice(), "");
  first->setInt("Frames", 1);  // the first copy's journal is live while the second reads
  first->commit();
  const Report second = inChild([&](Report& r) {
    LogSink log;
    auto store = SqliteStore::open(path, log.fn());
    r["balance"] = std::to_string(store->getInt("TotalEarning"));
    r["frames"] = std::to_string(store->getInt("Frames"));
    r["notice"] = store->notice();
    r["unsaved"] = store->unsaved() ? "yes" : "no";
    r["log"] = joined(log.lines);
    // It buys a weapon while the first copy completes a mission.
    store->setInt("TotalEarning", 11345);
    // The weapon costs 1000, taking the child's balance from 12345 to 11345. Both values stay in
    // its memory, and the parent later finds Weapon3 at 0.
    store->setInt("Weapon3", 1);
    store->commit();
    store->checkpoint();
    r["played"] = std::to_string(store->getInt("TotalEarning"));
  });
  ASSERT_EQ(second.count("failed"), 0u);
  EXPECT_EQ(second.at("balance"), "12345");
  EXPECT_EQ(second.at("frames"), "1");
  EXPECT_EQ(second.at("notice"), kOpenElsewhere);
  EXPECT_EQ(second.at("unsaved"), "yes");
  EXPECT_THAT(second.at("log"),
              AllOf(HasSubstr(path), HasSubstr("open in another copy"), HasSubstr("NOT BE SAVED")));
  EXPECT_EQ(second.at("played"), "11345");

  first->setInt("TotalEarning", 12845);
  first->commit();
  // The first copy has to be closed before the next open, which would otherwise be a second copy
  // itself and show the notice.
  first.reset();
  EXPECT_THAT(firstLog.lines, IsEmpty());
  LogSink log;
  auto after = SqliteStore::open(path, log.fn());
  EXPECT_EQ(after->getInt("TotalEarning"), 12845) << "the mission's 500 is kept";
  EXPECT_EQ(after->getInt("Weapon3"), 0);
  EXPECT_EQ(after->notice(), "") << "once the first copy is gone, the next one writes";
  EXPECT_THAT(log.lines, IsEmpty());
}

TEST(TwoCopies, AKilledCopyLeavesNoLockBehind) {
  TempDir dir;
  const std::string path = dir.file("save.db");
  std::string why;
  ASSERT_TRUE(killWhilePlaying(
      [&](int ready) {
        auto store = SqliteStore::open(path, nullptr);
        store->setInt("TotalEarning", 700);
        store->commit();
        // Sent after the commit, so the kill cannot come before the 700 is saved.
        [[maybe_unused]] const ssize_t n = write(ready, "x", 1);
        // `play` must not return, and `pause` comes back after a handled signal, hence the loop.
        // SIGKILL then ends the process without running the store's destructor, so any lock has to
        // be released by the system.
        for (;;) pause();
      },
      std::chrono::milliseconds(1), why))
      << why;
  LogSink log;
  auto store = SqliteStore::open(path, log.fn());
  EXPECT_EQ(store->getInt("TotalEarning"), 700);
  EXPECT_EQ(store->notice(), "");
  EXPECT_THAT(log.lines, IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// A journal beside the store that is not its own is never replayed into it.

struct Journal {
  const char* name;
  // Leaves `path` and a journal beside it; returns the balance the store must read.
  std::function<int32_t(const TempDir& dir, const std::string& path)> make;
  // True when opening must move the journal away and log it, false when the journal must be
  // replayed.
  bool setAside;
};

// A write-ahead log starts with a 32-byte header, so only a larger file can hold frames. For a
// missing file `file_size` returns its largest value, which would pass the comparison; the check
// of `ec` rejects it.
bool journalLeft(const std::string& path) {
  std::error_code ec;
  return fs::file_size(path + "-wal", ec) > 32 && !ec;
}

// Plays a store in a child killed once `balance` is committed, so its journal stays.
void killedAt(const std::string& path, int32_t balance) {
  std::string why;
  ASSERT_TRUE(killWhilePlaying(
      [&](int ready) {
        auto store = SqliteStore::open(path, nullptr);
        store->setInt("TotalEarning", balance);
        store->setString("GameOver", "LevelComplete");
        store->commit();
        [[maybe_unused]] const ssize_t n = write(ready, "x", 1);
        for (;;) pause();
      },
      std::chrono::milliseconds(1), why))
      << why;
  // Without a journal left behind, the cases built on this would pass without testing anything.
  ASSERT_TRUE(journalLeft(path));
}

const Journal kJournals[] = {
    {"AnotherStoresJournal",
     [](const TempDir& dir, const std::string& path) {
       SqliteStore::open(path, nullptr)->setInt("TotalEarning", 12345);
       const std::string other = dir.file("other.db");
       killedAt(other, 4242);
       // Puts a complete journal holding 4242 beside a store that was closed at 12345; replaying
       // it would show up as a wrong balance.
       fs::copy_file(other + "-wal", path + "-wal");
       fs::copy_file(other + "-shm", path + "-shm");
       return 12345;
     },
     true},
    {"ABackupCopiedOverTheStoreAfterACrash",
     [](const TempDir&, const std::string& path) {
       {
         auto store = SqliteStore::open(path, nullptr);
         store->setInt("TotalEarning", 12345);
         store->commit();
         std::string why;
         // `EXPECT` because the fatal `ASSERT` macros return without a value, which a function
         // returning a balance cannot do.
         EXPECT_TRUE(store->copyTo(path + ".before-import-1", why)) << why;
       }
       killedAt(path, 4242);
       // Replaces the main file alone. The journal of the killed game, with 4242, stays beside a
       // file it no longer belongs to, so the backup's 12345 must win.
       fs::copy_file(path + ".before-import-1", path, fs::copy_options::overwrite_existing);
       return 12345;
     },
     true},
    {"TheStoresOwnJournalAfterAKill",
     [](const TempDir&, const std::string& path) {
       SqliteStore::open(path, nullptr)->setInt("TotalEarning", 12345);
       killedAt(path, 4242);
       // Here 4242 is the right answer: the commit was made before the kill and reaches the reader
       // through the store's own journal.
       return 4242;
     },
     false},
};

void PrintTo(const Journal& j, std::ostream* os) {
  *os << j.name;
}

class JournalTest : public ::testing::TestWithParam<Journal> {};

TEST_P(JournalTest, OnlyTheStoresOwnJournalIsReplayed) {
  TempDir dir;
  const std::string path = dir.file("save.db");
  const int32_t want = GetParam().make(dir, path);
  // A fatal failure inside `killedAt` returns from that function only, so the test has to stop
  // itself here.
  if (HasFatalFailure()) return;
  // Taken before the store is opened, because opening moves a foreign journal away and the test
  // compares its bytes afterwards.
  const std::string journal = readFile(path + "-wal");
  LogSink log;
  {
    auto store = SqliteStore::open(path, log.fn());
    EXPECT_EQ(store->getInt("TotalEarning"), want);
    EXPECT_EQ(store->notice(), "");
    // Left for the closing commit at the end of this block. Reading 3 back later shows that the
    // store still saves after dealing with the journal.
    store->setInt("Coins", 3);
  }
  const std::string aside = path + ".stale-1-wal";
  if (GetParam().setAside) {
    EXPECT_THAT(log.lines, ElementsAre(AllOf(HasSubstr(path), HasSubstr("another save file"),
                                             HasSubstr(aside))));
    EXPECT_EQ(readFile(aside), journal) << "kept as it was";
  } else {
    EXPECT_THAT(log.lines, IsEmpty());
    EXPECT_FALSE(exists(aside));
  }
  auto again = SqliteStore::open(path, nullptr);
  EXPECT_EQ(again->getInt("TotalEarning"), want);
  EXPECT_EQ(again->getInt("Coins"), 3);
}

INSTANTIATE_TEST_SUITE_P(Journals, JournalTest, ::testing::ValuesIn(kJournals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
