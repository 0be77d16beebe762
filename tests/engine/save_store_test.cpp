/*
 * A key-value save store is tested from two sides: a contract that an in-memory and an SQLite
 * back-end must both meet, and the SQLite store's dealings with its file. Contract tests reach a
 * back-end through store() and reopen(), so the same checks run before and after a restart. File
 * tests open stores on a path in a temporary folder, prepare, damage or lock that file through raw
 * SQLite connections, and check values as well as log lines. An open store holds its file, and a
 * second one on the same path reads committed values but saves nothing, so the order of closing
 * and opening matters throughout.
 */
#include "engine/save_store.h"

#include "engine/store_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace engine {
namespace {

using namespace store_test;  // NOLINT: the helpers of every store test

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// ---------------------------------------------------------------------------------------------
// What the game sees, on both back-ends. reopen() stands for quitting and starting the game.

class MemoryBackend {
 public:
  SaveStore& store() { return store_; }
  void reopen() {}  // nothing outlives the object, so the same object stands for the next run
  std::vector<std::string> log() const { return {}; }

 private:
  MemoryStore store_;
};

class SqliteBackend {
 public:
  SqliteBackend() : path_(dir_.file("save.db")) { reopen(); }
  SaveStore& store() { return *store_; }
  void reopen() {
    if (store_) store_->commit();
    // The old store must be gone before the next is opened. Assigning the new one directly would
    // open it while the old one still held the file, and it would count as another copy of the
    // game.
    store_.reset();
    store_ = SqliteStore::open(path_, log_.fn());
  }
  std::vector<std::string> log() const { return log_.lines; }

 private:
  // The order of the members matters: path_ is built from dir_, and store_ comes last so that it
  // is destroyed first, while its log and its folder still exist.
  TempDir dir_;
  std::string path_;
  LogSink log_;
  std::unique_ptr<SqliteStore> store_;
};

template <typename Backend>
class SaveStoreContract : public ::testing::Test {
 protected:
  // Any log line fails a contract test, so ordinary writes, reads and restarts must be silent.
  // This runs before backend_ is destroyed and does not cover the last close.
  void TearDown() override { EXPECT_THAT(backend_.log(), IsEmpty()); }
  SaveStore& store() { return backend_.store(); }
  void reopen() { backend_.reopen(); }

  Backend backend_;
};

struct BackendNames {
  template <typename T>
  static std::string GetName(int) {
    // Every type but MemoryBackend is named "Sqlite", so a third back-end would need a branch
    // here.
    return std::is_same_v<T, MemoryBackend> ? "Memory" : "Sqlite";
  }
};
using Backends = ::testing::Types<MemoryBackend, SqliteBackend>;
TYPED_TEST_SUITE(SaveStoreContract, Backends, BackendNames);

TYPED_TEST(SaveStoreContract, UnwrittenKeysReadZeroAndEmpty) {
  // The fixture is a template base, whose members plain name lookup does not find; hence this->
  // throughout the typed tests.
  this->store().setInt("Coins", 7);
  this->store().setString("Name", "Ann");
  // The first pass reads the store that took the writes, the second one that was reopened. The
  // empty key counts as an ordinary key that nobody wrote.
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(this->store().getInt("Never"), 0);
    EXPECT_EQ(this->store().getString("Never"), "");
    EXPECT_EQ(this->store().getInt(""), 0);
    EXPECT_EQ(this->store().getString(""), "");
    this->reopen();
  }
}

TYPED_TEST(SaveStoreContract, EveryWriteMovesTheWriteCountAndNoReadDoes) {
  // Readers keep what they read until the count moves (the mission's HUD and its settings).
  SaveStore& s = this->store();
  ASSERT_TRUE(s.writes().has_value());
  uint64_t last = *s.writes();
  const std::function<void()> writes[] = {
      [&] { s.setInt("Size", 100); },
      [&] { s.setInt("Size", 100); },  // the same value again is a write all the same
      [&] { s.setString("Layout", "fire 0.5 0.5"); },
      [&] { s.setString("Layout", ""); },
  };
  for (const auto& write : writes) {
    write();
    ASSERT_TRUE(s.writes().has_value());
    // Only growth is asked for, so a store may move the count by more than one per write.
    EXPECT_GT(*s.writes(), last);
    last = *s.writes();
    s.getInt("Size");
    s.getString("Layout");
    s.values();
    // Bringing queued writes to the file changes no value, so what a reader keeps stays good
    // across a commit.
    s.commit();
    EXPECT_EQ(*s.writes(), last);
  }
}

TYPED_TEST(SaveStoreContract, KeysAreComparedExactly) {
  // The values differ so that a mix-up shows: if case were ignored, writing "rateus" would replace
  // "RateUs", which would then read 3 instead of 1.
  const std::vector<std::pair<std::string, int32_t>> keys = {
      {"RateUs", 1},  {"Rateus", 2},  {"rateus", 3},  {"Weapon", 4},
      {"Weapon1", 5}, {"Weapon ", 6}, {" Weapon", 7}, {"", 8},
  };
  for (const auto& [key, value] : keys) this->store().setInt(key, value);
  for (int run = 0; run < 2; ++run) {
    for (const auto& [key, value] : keys) EXPECT_EQ(this->store().getInt(key), value) << key;
    EXPECT_EQ(this->store().getInt("RATEUS"), 0);
    EXPECT_EQ(this->store().getInt("Weapon2"), 0);
    this->reopen();
  }
}

TYPED_TEST(SaveStoreContract, IntegersRoundTripExactly) {
  const int32_t values[] = {0, 1, -1, kMin, kMin + 1, kMax, kMax - 1, 123456789};
  for (size_t i = 0; i < std::size(values); ++i) {
    this->store().setInt("n" + std::to_string(i), values[i]);
  }
  this->reopen();
  for (size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(this->store().getInt("n" + std::to_string(i)), values[i]);
  }
}

TYPED_TEST(SaveStoreContract, TextsRoundTripByteForByte) {
  // The explicit length 10 covers "nul", the zero byte and "inside" (3 + 1 + 6); without it the
  // string would end at the zero byte.
  const std::vector<std::string> texts = {
      "",
      "it's \"quoted\"",
      "'; DROP TABLE save_values; --",
      "a;b;c",
      "Привет, 世界 ✓ 🎯",
      std::string("nul\0inside", 10),
      "line\nbreak\ttab\\",
      std::string(100000, 'x'),
  };
  // The texts serve as keys too: keys reach the file the same way.
  for (size_t i = 0; i < texts.size(); ++i) {
    this->store().setString("t" + std::to_string(i), texts[i]);
    // Counted from 1, because 0 is what a missing key reads and would hide a lost entry.
    this->store().setInt(texts[i], static_cast<int32_t>(i) + 1);
  }
  this->reopen();
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(this->store().getString("t" + std::to_string(i)), texts[i]) << i;
    EXPECT_EQ(this->store().getInt(texts[i]), static_cast<int32_t>(i) + 1) << i;
  }
}

// One step of a case: isText picks the setter, and the field of the other kind is ignored.
struct Write {
  bool isText;
  int32_t number;
  std::string text;
};
Write num(int32_t n) {
  return {false, n, ""};
}
Write txt(std::string t) {
  return {true, 0, std::move(t)};
}

// A key holds one value of one kind. After the last write, reading the other kind must give 0 or
// the empty text as if nothing had been written, so every case names both results.
struct Overwrite {
  const char* name;
  std::vector<Write> writes;
  int32_t wantInt;
  std::string wantText;
};

TYPED_TEST(SaveStoreContract, ALaterWriteReplacesValueAndKind) {
  const std::vector<Overwrite> cases = {
      {"int then text", {num(5), txt("five")}, 0, "five"},
      {"text then int", {txt("five"), num(5)}, 5, ""},
      {"int then int", {num(1), num(2)}, 2, ""},
      {"text then empty text", {txt("x"), txt("")}, 0, ""},
      {"int, text, int", {num(1), txt("a"), num(3)}, 3, ""},
      {"text, int, text", {txt("a"), num(1), txt("b")}, 0, "b"},
  };
  // Within one frame the writes meet in the queue; across frames they meet in the file.
  for (bool commitEachWrite : {false, true}) {
    for (size_t c = 0; c < cases.size(); ++c) {
      const Overwrite& oc = cases[c];
      // The suffix gives each pass its own keys; otherwise the second pass would start on values
      // the first had left in the file.
      const std::string key = "k" + std::to_string(c) + (commitEachWrite ? "f" : "q");
      for (const Write& w : oc.writes) {
        if (w.isText) {
          this->store().setString(key, w.text);
        } else {
          this->store().setInt(key, w.number);
        }
        if (commitEachWrite) this->store().commit();
      }
      EXPECT_EQ(this->store().getInt(key), oc.wantInt) << oc.name;
      EXPECT_EQ(this->store().getString(key), oc.wantText) << oc.name;
    }
    // In the queue pass nothing has been committed yet, so this is where the merged writes reach
    // the file: "k0q" got 5 and then "five", and must come back as 0 and "five".
    this->reopen();
    for (size_t c = 0; c < cases.size(); ++c) {
      const std::string key = "k" + std::to_string(c) + (commitEachWrite ? "f" : "q");
      EXPECT_EQ(this->store().getInt(key), cases[c].wantInt) << cases[c].name << " after reopen";
      EXPECT_EQ(this->store().getString(key), cases[c].wantText)
          << cases[c].name << " after reopen";
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The file

class SqliteStoreTest : public ::testing::Test {
 protected:
  std::unique_ptr<SqliteStore> open() { return SqliteStore::open(path_, log_.fn()); }

  // path_ is initialised from dir_, so dir_ has to stay declared before it. The tests keep their
  // stores in locals, which are gone before these members are.
  TempDir dir_;
  std::string path_ = dir_.file("save.db");
  LogSink log_;
};

TEST_F(SqliteStoreTest, WritesReachTheFileAtCommitOrClose) {
  auto store = open();
  store->setInt("Coins", 10);
  store->setString("Name", "Ann");
  EXPECT_EQ(store->getInt("Coins"), 10);  // the game reads its own writes at once
  // Another copy of the game reads what is committed, and says it saves nothing.
  LogSink otherLog;
  {
    auto other = SqliteStore::open(path_, otherLog.fn());
    EXPECT_EQ(other->getInt("Coins"), 0);
    EXPECT_EQ(other->getString("Name"), "");
  }
  store->commit();
  {
    auto other = SqliteStore::open(path_, otherLog.fn());
    EXPECT_EQ(other->getInt("Coins"), 10);
    EXPECT_EQ(other->getString("Name"), "Ann");
  }
  // One line for each of the two extra opens. They go to a sink of their own, so log_ can show
  // that the first store was not disturbed.
  EXPECT_THAT(otherLog.lines, ElementsAre(HasSubstr("open in another copy of the game"),
                                          HasSubstr("open in another copy of the game")));
  store->setInt("Coins", 11);
  store.reset();  // quitting without a last commit
  EXPECT_EQ(open()->getInt("Coins"), 11);
  EXPECT_THAT(log_.lines, IsEmpty());
}


// Every frame sets A and B to the same number in one commit, so a file that held half a frame
// would show two different numbers.
TEST_F(SqliteStoreTest, AKilledGameKeepsWholeFramesOnly) {
  int32_t previous = 0;
  for (int round = 0; round < 8; ++round) {
    std::string why;
    const bool killed = killWhilePlaying(
        [this](int ready) {
          auto store = SqliteStore::open(path_, [](const std::string& line) {
            // Printed, because lines collected in the child's memory would never reach the sink of
            // this process.
            std::fprintf(stderr, "child: %s\n", line.c_str());
          });
          // Counts on from the last round's file, so A must grow from round to round; an equal or
          // smaller number means that committed frames are missing.
          int32_t frame = store->getInt("A");
          bool told = false;
          // Bounded only in case the parent is gone; it kills this process long before.
          const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(30);
          while (std::chrono::steady_clock::now() < stop) {
            ++frame;
            store->setInt("A", frame);
            store->setInt("B", frame);
            store->commit();
            // The byte is sent after a commit, so it also says that this round has at least one
            // frame in the file. A write that fails is tried again after the next frame.
            if (!told) told = write(ready, "x", 1) == 1;
          }
        },
        std::chrono::milliseconds(10 + 5 * round), why);
    ASSERT_TRUE(killed) << "round " << round << ": " << why;

    // Lives until the end of the round, so the file is free again before the next child opens it.
    auto store = open();
    const int32_t a = store->getInt("A");
    ASSERT_EQ(a, store->getInt("B")) << "round " << round;
    EXPECT_GT(a, previous) << "round " << round << ": committed frames were lost";
    previous = a;
  }
  EXPECT_THAT(log_.lines, IsEmpty());
}

TEST_F(SqliteStoreTest, StoredIntegersOutsideTheRangeReadClamped) {
  // Clamping keeps the sign: kMax + 1 is 2147483648 and reads 2147483647, where wrapping to 32
  // bits would give -2147483648.
  const std::vector<std::pair<int64_t, int32_t>> cases = {
      {int64_t{kMax} + 1, kMax},
      {int64_t{kMin} - 1, kMin},
      {std::numeric_limits<int64_t>::max(), kMax},
      {std::numeric_limits<int64_t>::min(), kMin},
      {int64_t{1} << 32, kMax},  // would read 0 if wrapped
  };
  {
    auto store = open();
    for (size_t i = 0; i < cases.size(); ++i) store->setInt("k" + std::to_string(i), 1);
  }
  {
    RawDb raw(path_);
    for (size_t i = 0; i < cases.size(); ++i) {
      // setInt takes 32 bits only, so the wide values go in through a raw connection, once the
      // store that made the keys has closed.
      raw.setStoredInt("k" + std::to_string(i), cases[i].first);
    }
  }
  auto store = open();
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(store->getInt("k" + std::to_string(i)), cases[i].second) << cases[i].first;
  }
  EXPECT_THAT(log_.lines, IsEmpty());
}

TEST_F(SqliteStoreTest, AMissingOrEmptyFileStartsAStoreWithoutComplaint) {
  for (bool emptyFile : {false, true}) {
    SCOPED_TRACE(emptyFile ? "empty file" : "no file");
    std::error_code ec;
    fs::remove(path_, ec);
    if (emptyFile) writeFile(path_, "");
    // The store is a temporary that closes at the end of the statement. That saves the write
    // without a commit and frees the file for the open on the next line.
    open()->setInt("Coins", 3);
    EXPECT_EQ(open()->getInt("Coins"), 3);
    EXPECT_FALSE(exists(path_ + ".corrupt-1"));
    EXPECT_THAT(log_.lines, IsEmpty());
  }
}

// Files that are not a store, made the way they come about: another program's file, another
// database, a later build's save, a hand edit, a damaged disk.
struct CorruptFile {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::function<void(const std::string& path)> make;
  const char* reason;  // part of the log line that tells what was wrong
};


const CorruptFile kCorruptFiles[] = {
    {"RandomBytes", [](const std::string& path) { writeFile(path, randomBytes(8192, 1)); },
     "not a database"},
    {"ForeignDatabase",
     [](const std::string& path) {
       RawDb(path).exec(
           "CREATE TABLE scores (name TEXT, points INTEGER);"
           "INSERT INTO scores VALUES ('ann', 3);");
     },
     "other SQLite database"},
    {"ForeignDatabaseWithDataInItsWal",
     [](const std::string& path) {
       RawDb raw(path);
       // Closing the last connection normally copies the WAL into the database and deletes it.
       // With that turned off the row stays in the -wal file, so setting aside the main file alone
       // would lose data.
       sqlite3_db_config(raw.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
       raw.exec(
           "PRAGMA journal_mode = WAL; CREATE TABLE scores (name TEXT);"
           "INSERT INTO scores VALUES ('ann');");
     },
     "other SQLite database"},
    {"LaterSaveFormat",
     [](const std::string& path) {
       // Starts from a real store and changes one thing, so the version number alone must be
       // enough to refuse the file.
       makeStore(path, 1);
       RawDb(path).exec("PRAGMA user_version = 2");
     },
     "save format 2"},
    {"TableMissing",
     [](const std::string& path) {
       makeStore(path, 1);
       // The added table leaves a database that is not empty but lacks the table the store needs.
       RawDb(path).exec("DROP TABLE save_values; CREATE TABLE notes (text TEXT)");
     },
     "table is missing"},
    {"ColumnRenamed",
     [](const std::string& path) {
       makeStore(path, 1);
       RawDb(path).exec("ALTER TABLE save_values RENAME COLUMN int_value TO number");
     },
     "other columns"},
};

// GoogleTest finds this by the argument's type and prints the name; otherwise it would print the
// bytes of the struct.
void PrintTo(const CorruptFile& file, std::ostream* os) {
  *os << file.name;
}

class CorruptFileTest : public SqliteStoreTest,
                        public ::testing::WithParamInterface<CorruptFile> {};

TEST_P(CorruptFileTest, IsSetAsideAndAFreshStoreStarts) {
  GetParam().make(path_);
  // Read before the store is opened, because opening moves the file away.
  const std::string original = readFile(path_);
  const std::string originalWal = readFile(path_ + "-wal");
  // Without content the comparison further down would pass even if nothing had been set aside.
  ASSERT_FALSE(original.empty());

  const std::string aside = path_ + ".corrupt-1";
  {
    auto store = open();
    EXPECT_THAT(log_.lines, ElementsAre(AllOf(HasSubstr(path_), HasSubstr(aside),
                                              HasSubstr("not a readable save store"),
                                              HasSubstr(GetParam().reason))));
    EXPECT_EQ(store->getInt("Coins"), 0);
    // makeStore writes key0, so an empty text here shows that nothing of the refused file leaked
    // into the fresh store.
    EXPECT_EQ(store->getString("key0"), "");
    store->setInt("Coins", 5);
  }
  // Byte for byte the same: looking into the file to judge it must not change it.
  EXPECT_EQ(readFile(aside), original);
  EXPECT_EQ(readFile(aside + "-wal"), originalWal);  // a missing file reads empty too
  log_.lines.clear();
  EXPECT_EQ(open()->getInt("Coins"), 5);  // the fresh store is a working store
  EXPECT_THAT(log_.lines, IsEmpty());

  // Damaged again: the first aside file stays as it was.
  const std::string second = randomBytes(5000, 3);
  writeFile(path_, second);
  const std::string secondAside = path_ + ".corrupt-2";
  EXPECT_EQ(open()->getInt("Coins"), 0);
  EXPECT_THAT(log_.lines, ElementsAre(HasSubstr(secondAside)));
  EXPECT_EQ(readFile(secondAside), second);
  EXPECT_EQ(readFile(aside), original);
}

INSTANTIATE_TEST_SUITE_P(Files, CorruptFileTest, ::testing::ValuesIn(kCorruptFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// Ways a commit can fail while the game goes on; each holds until the returned guard goes.
struct CommitFault {
  const char* name;
  std::function<std::shared_ptr<void>(const std::string& path)> inject;
};

const CommitFault kCommitFaults[] = {
    {"AnotherWriterHoldsTheFile",
     [](const std::string& path) -> std::shared_ptr<void> {
       auto raw = std::make_shared<RawDb>(path);
       // IMMEDIATE takes the write lock at once instead of at the first write, so the store's
       // commit finds the file locked although nothing is being written.
       raw->exec("BEGIN IMMEDIATE");
       return raw;  // closing it ends the transaction
     }},
    {"FileSizeLimitReached",  // stands for a full disk: writes past the limit fail
     [](const std::string&) -> std::shared_ptr<void> {
       rlimit old{};
       getrlimit(RLIMIT_FSIZE, &old);
       rlimit tight = old;
       // Only the soft limit is lowered. The hard limit stays, so the process may raise it back
       // without special rights.
       tight.rlim_cur = 64 * 1024;
       setrlimit(RLIMIT_FSIZE, &tight);
       // By default this signal ends the process. Ignored, it turns a write past the limit into an
       // ordinary error that the store can handle.
       auto oldSignal = signal(SIGXFSZ, SIG_IGN);
       // A shared_ptr calls its deleter even for a null pointer, so it can serve as a guard with
       // nothing to own. The limit holds for the whole process and has to be put back before other
       // tests write files.
       return std::shared_ptr<void>(nullptr, [old, oldSignal](void*) {
         setrlimit(RLIMIT_FSIZE, &old);
         signal(SIGXFSZ, oldSignal);
       });
     }},
    {"TheFileRefusesOneWriteOfTheFrame",  // fails halfway through the frame's transaction
     [](const std::string& path) -> std::shared_ptr<void> {
       // The trigger is kept in the database, so it fires for the store's own connection too.
       // RAISE(ABORT) undoes just the refused statement and leaves the transaction open; rows
       // already written in it vanish only when the store rolls back.
       RawDb(path).exec(
           "CREATE TRIGGER refuse BEFORE INSERT ON save_values WHEN NEW.key = 'Replay' "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END");
       return std::shared_ptr<void>(nullptr,
                                    [path](void*) { RawDb(path).exec("DROP TRIGGER refuse"); });
     }},
};

void PrintTo(const CommitFault& fault, std::ostream* os) {
  *os << fault.name;
}

class CommitFaultTest : public SqliteStoreTest,
                        public ::testing::WithParamInterface<CommitFault> {};

TEST_P(CommitFaultTest, KeepsTheFrameQueuedUntilACommitSucceeds) {
  // 1 MiB against a limit of 64 KiB.
  const std::string replay(1 << 20, 'r');  // big enough to pass the size limit
  auto store = open();
  store->setInt("Level", 3);
  store->commit();

  store->setInt("Level", 4);
  store->setString("Replay", replay);
  {
    auto fault = GetParam().inject(path_);
    store->commit();
    // The second failure in a row must add no line: the log check below expects exactly one for
    // both commits.
    store->commit();
  }
  EXPECT_THAT(log_.lines, ElementsAre(AllOf(HasSubstr("could not save"), HasSubstr(path_))));
  // The file still says 3, so this 4 comes from the queue that the failed commits left in place.
  EXPECT_EQ(store->getInt("Level"), 4);
  {
    auto other = SqliteStore::open(path_, log_.fn());
    EXPECT_EQ(other->getInt("Level"), 3);  // none of the failed frame reached the file
    EXPECT_EQ(other->getString("Replay"), "");
  }

  // The second store above logged to the same sink, so its line has to go before the recovery is
  // checked.
  log_.lines.clear();
  // Nothing was set since the failure, so this commit can only write the frame that was kept.
  store->commit();
  EXPECT_THAT(log_.lines, ElementsAre(HasSubstr("works again")));
  auto other = SqliteStore::open(path_, log_.fn());
  EXPECT_EQ(other->getInt("Level"), 4);
  EXPECT_EQ(other->getString("Replay"), replay);
}

INSTANTIATE_TEST_SUITE_P(Faults, CommitFaultTest, ::testing::ValuesIn(kCommitFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqliteStoreTest, AFileThatCannotBeUsedIsLeftAloneAndTheSessionPlaysInMemory) {
  struct Case {
    const char* name;
    std::string path;
    // Null means that nothing has to be held; otherwise the returned pointer keeps the file locked
    // for as long as the case runs.
    std::function<std::shared_ptr<void>()> hold;
  };
  makeStore(path_, 3);
  const std::string original = readFile(path_);
  const Case cases[] = {
      {"folder missing", dir_.file("no-such-folder/save.db"), [] { return nullptr; }},
      {"no path given", "", [] { return nullptr; }},
      {"held exclusively by another connection", path_,
       [this]() -> std::shared_ptr<void> {
         auto raw = std::make_shared<RawDb>(path_);
         // In this mode SQLite keeps its locks after COMMIT, so the connection blocks the file
         // until it closes, with no transaction left open. The empty transaction is there to take
         // the locks.
         raw->exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN IMMEDIATE; COMMIT");
         return raw;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.lines.clear();
    // Declared before the store, so the lock is released only after the store has closed.
    auto hold = c.hold();
    auto store = SqliteStore::open(c.path, log_.fn());
    EXPECT_THAT(log_.lines, ElementsAre(AllOf(HasSubstr(c.path), HasSubstr("NOT BE SAVED"))));
    store->setInt("Coins", 9);
    store->commit();
    EXPECT_EQ(store->getInt("Coins"), 9);
    // A file that is merely busy or out of reach is not a damaged one and must not be renamed.
    EXPECT_FALSE(exists(c.path + ".corrupt-1"));
  }
  EXPECT_FALSE(exists(dir_.file("no-such-folder")));
  EXPECT_EQ(readFile(path_), original);
  // By now the exclusive connection is closed, so the same path opens normally and still gives the
  // text makeStore put there.
  EXPECT_EQ(open()->getString("key0"), std::string(200, 'a'));
}

}  // namespace
}  // namespace engine
