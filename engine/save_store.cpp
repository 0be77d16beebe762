#include "engine/save_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include "engine/save_store_salvage.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// MemoryStore

int32_t MemoryStore::getInt(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return 0;
  const int32_t* value = std::get_if<int32_t>(&it->second);
  return value ? *value : 0;
}

void MemoryStore::setInt(const std::string& key, int32_t value) {
  values_.insert_or_assign(key, value);
  ++writes_;
}

std::string MemoryStore::getString(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return {};
  const std::string* value = std::get_if<std::string>(&it->second);
  return value ? *value : std::string();
}

void MemoryStore::setString(const std::string& key, const std::string& value) {
  values_.insert_or_assign(key, value);
  ++writes_;
}

StoredValues MemoryStore::values() const {
  return StoredValues(values_.begin(), values_.end());
}

// ---------------------------------------------------------------------------------------------
// SqliteStore

namespace save_detail {

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

struct Connection {
  std::unique_ptr<sqlite3, DbCloser> db;
  // After db, so they are finalized before it closes.
  Stmt begin;
  Stmt upsert;
  Stmt touch;  // marks the identity into the journal
  Stmt commit;
  Stmt rollback;
};

int32_t clampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace save_detail

namespace {

namespace fs = std::filesystem;
using save_detail::clampToInt32;
using save_detail::Connection;
using save_detail::fileUri;
using save_detail::kKindInt;
using save_detail::kKindText;
using save_detail::Stmt;
using Pending = std::unordered_map<std::string, std::variant<int32_t, std::string>>;
using Log = std::function<void(const std::string&)>;

// Marks a file as this game's store, so another app's database is never taken for one.
constexpr int32_t kApplicationId = 0x46505353;  // "FPSS"
constexpr int kSchemaVersion = 1;
// Long enough to ride out another connection's checkpoint, short enough not to stall a frame
// for long when something else holds the file.
constexpr int kBusyTimeoutMs = 250;

constexpr const char* kCreateTable =
    "CREATE TABLE save_values ("
    "key TEXT PRIMARY KEY NOT NULL, "
    "kind INTEGER NOT NULL CHECK (kind IN (1, 2)), "
    "int_value INTEGER, "
    "text_value TEXT) WITHOUT ROWID";

struct Column {
  const char* name;
  const char* type;
  int notNull;
  int primaryKey;
};
constexpr Column kLayout[] = {
    {"key", "TEXT", 1, 1},
    {"kind", "INTEGER", 1, 0},
    {"int_value", "INTEGER", 0, 0},
    {"text_value", "TEXT", 0, 0},
};

// Written with constants only; keys and values always go through bound parameters.
constexpr const char* kUpsert =
    "INSERT OR REPLACE INTO save_values (key, kind, int_value, text_value) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* kSelectAll = "SELECT key, kind, int_value, text_value FROM save_values";

// The file's identity: a random number given to each new file (a fresh store, a copy), and a
// count of sessions and checkpoints. Each session's journal holds the row from its first write,
// so a journal whose row names another file is known for what it is.
constexpr const char* kCreateIdentity =
    "CREATE TABLE IF NOT EXISTS save_file (id INTEGER NOT NULL, writes INTEGER NOT NULL)";
constexpr const char* kTouchIdentity = "UPDATE save_file SET writes = writes + 1";
constexpr const char* kSelectIdentity = "SELECT id FROM save_file";

int64_t freshIdentity() {
  std::random_device seed;
  return (static_cast<int64_t>(seed()) << 31) ^ static_cast<int64_t>(seed());
}

std::string identityInsert(int64_t id) {
  return "INSERT INTO save_file (id, writes) SELECT " + std::to_string(id) +
         ", 0 WHERE NOT EXISTS (SELECT 1 FROM save_file)";
}

constexpr const char* kSiblings[] = {"-wal", "-shm", "-journal"};
constexpr const char* kNotSaved = "PROGRESS OF THIS SESSION WILL NOT BE SAVED";
constexpr const char* kNotSavedNotice = "Progress will not be saved";
constexpr const char* kDiskFullNotice = "the disk is full: progress is not being saved";
constexpr const char* kOpenElsewhereNotice =
    "the progress is open in another copy of the game and will not be saved here";

enum class Problem {
  kNotAStore,     // the file's content is bad: set it aside
  kDamaged,       // our store with damaged pages: set it aside, keeping what can still be read
  kNotWritable,   // readable at most (permissions, a read-only folder): play with it, never move it
  kUnavailable,   // busy or out of memory: says nothing about the file, so leave it alone
  kFault,         // a full disk, an I/O error: nothing is known to be wrong with the file either
  kStaleJournal,  // the journal beside the file belongs to another file: never replay it
};

struct Failure {
  Problem problem = Problem::kNotAStore;
  std::string reason;
  int code = SQLITE_OK;     // SQLite's code, when it gave one
  bool valuesRead = false;  // every value was read before the failure
  int systemError = 0;      // the system's errno behind it
};

Problem classify(int rc) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
      return Problem::kUnavailable;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
      return Problem::kNotWritable;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return Problem::kNotAStore;
    default:
      // Only the file's content is a reason to set it aside; a disk that is full or failing
      // today says nothing about it.
      return Problem::kFault;
  }
}

// SQLite says SQLITE_FULL for a full disk, and an I/O error for an index that cannot grow.
bool diskFull(int rc, int systemError) {
  return (rc & 0xff) == SQLITE_FULL || ((rc & 0xff) == SQLITE_IOERR && systemError == ENOSPC);
}

std::string columnText(sqlite3_stmt* stmt, int col) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
  if (!text) return {};
  return std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
}

int prepare(sqlite3* db, const char* sql, Stmt& out) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  out.reset(raw);
  return rc;
}

// Runs a statement that yields one row and reads its first column.
int queryText(sqlite3* db, const char* sql, std::string& out) {
  Stmt stmt;
  int rc = prepare(db, sql, stmt);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
  out = columnText(stmt.get(), 0);
  return SQLITE_OK;
}

int queryInt(sqlite3* db, const char* sql, int64_t& out) {
  Stmt stmt;
  int rc = prepare(db, sql, stmt);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
  out = sqlite3_column_int64(stmt.get(), 0);
  return SQLITE_OK;
}

// Empty when the table is ours; otherwise what is wrong with it, or rc tells the read failed.
std::string layoutProblem(sqlite3* db, int& rc) {
  Stmt info;
  rc = prepare(db, "PRAGMA table_info(save_values)", info);
  if (rc != SQLITE_OK) return "unreadable";
  size_t n = 0;
  bool same = true;
  while (same && (rc = sqlite3_step(info.get())) == SQLITE_ROW) {
    same = n < std::size(kLayout);
    if (!same) break;
    const Column& want = kLayout[n++];
    same = columnText(info.get(), 1) == want.name && columnText(info.get(), 2) == want.type &&
           sqlite3_column_int(info.get(), 3) == want.notNull &&
           sqlite3_column_int(info.get(), 5) == want.primaryKey;
  }
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return "unreadable";
  rc = SQLITE_OK;
  if (n == 0) return "its save_values table is missing";
  if (!same || n != std::size(kLayout)) return "its save_values table has other columns";
  return {};
}

// Creates the table and marks the file, all or nothing. Another copy of the game may have
// claimed the empty file first, which is no reason to set it aside.
bool initialize(sqlite3* db, Failure& failure) {
  auto fail = [&](Problem problem, const std::string& reason, int code = SQLITE_OK) {
    const int systemError = sqlite3_system_errno(db);
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    failure = {problem, reason, code, true, systemError};
    return false;
  };
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK)
    return fail(classify(rc), std::string("creating it: ") + sqlite3_errmsg(db), rc);
  int64_t objects = 0;
  rc = queryInt(db, "SELECT count(*) FROM sqlite_master", objects);
  if (rc != SQLITE_OK)
    return fail(classify(rc), std::string("creating it: ") + sqlite3_errmsg(db), rc);
  if (objects != 0) return fail(Problem::kUnavailable, "another process is creating it");
  const std::string sql = std::string(kCreateTable) + "; " + kCreateIdentity + "; " +
                          identityInsert(freshIdentity()) + "; " + kTouchIdentity +
                          "; PRAGMA application_id = " + std::to_string(kApplicationId) +
                          "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + "; COMMIT";
  rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK)
    return fail(classify(rc), std::string("creating it: ") + sqlite3_errmsg(db), rc);
  return true;
}

// How connect() opens the file.
enum class Access {
  kWrite,  // the store of this session: checked, set up for WAL and written
  kRead,   // read only, journal included (another copy of the game has it open)
  kFile,   // the main file alone, read as it lies: nothing is made beside it, no lock is taken
};

// The file's own identity, or nothing for a store of an older build (or no store).
std::optional<int64_t> fileIdentity(sqlite3* db) {
  Stmt stmt;
  if (prepare(db, kSelectIdentity, stmt) != SQLITE_OK) return std::nullopt;
  if (sqlite3_step(stmt.get()) != SQLITE_ROW) return std::nullopt;
  return sqlite3_column_int64(stmt.get(), 0);
}

// A journal with frames in it: what a game that was killed, or another file, left beside it.
bool journalWithFrames(const std::string& path) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(path + "-wal", ec);
  return !ec && size > 32;  // the journal's header alone holds no frame
}

// Opens the file, decides whether it is a store (creating one in an empty file), and loads it.
// Nothing is written to it before it is known to be ours (or empty).
std::unique_ptr<Connection> connect(const std::string& path, const Log& log, MemoryStore& values,
                                    Failure& failure, Access access = Access::kWrite) {
  const bool writing = access == Access::kWrite;
  // A journal left beside the file is replayed by the first read, whichever file it came from.
  // The main file alone tells whose it should be.
  std::optional<int64_t> mainIdentity;
  const bool checkJournal = writing && journalWithFrames(path);
  if (checkJournal) {
    MemoryStore ignored;
    Failure ignoredFailure;
    if (auto alone = connect(path, log, ignored, ignoredFailure, Access::kFile))
      mainIdentity = fileIdentity(alone->db.get());
  }

  auto conn = std::make_unique<Connection>();
  sqlite3* db = nullptr;
  int rc = SQLITE_OK;
  if (access == Access::kFile) {
    rc = sqlite3_open_v2(fileUri(path, "immutable=1").c_str(), &db,
                         SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  } else {
    rc = sqlite3_open_v2(
        path.c_str(), &db,
        writing ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY, nullptr);
  }
  conn->db.reset(db);  // a handle comes back even when opening fails, and must be closed
  auto fail = [&](int code, const char* step) -> std::unique_ptr<Connection> {
    const bool read = failure.valuesRead;
    failure = {classify(code), std::string(step) + ": " + sqlite3_errmsg(db), code, read,
               sqlite3_system_errno(db)};
    return nullptr;
  };
  auto reject = [&](std::string reason) -> std::unique_ptr<Connection> {
    failure = {Problem::kNotAStore, std::move(reason)};
    return nullptr;
  };
  if (rc != SQLITE_OK) return fail(rc, "opening it");

  // Closing must not checkpoint a foreign file's WAL into it: it is set aside byte for byte.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // SQLite falls back to reading only when the file is write-protected for this user.
  if (writing && sqlite3_db_readonly(db, "main") == 1) {
    failure = {Problem::kNotWritable, "it is read-only for this user"};
    return nullptr;
  }

  int64_t appId = 0;
  int64_t version = 0;
  int64_t objects = 0;
  rc = queryInt(db, "PRAGMA application_id", appId);
  if (rc != SQLITE_OK) return fail(rc, "reading it");
  {
    Stmt check;
    rc = prepare(db, "PRAGMA quick_check", check);
    if (rc != SQLITE_OK) return fail(rc, "reading it");
    rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) return fail(rc, "checking it");
    std::string verdict = columnText(check.get(), 0);
    if (verdict != "ok") {
      failure = {appId == kApplicationId ? Problem::kDamaged : Problem::kNotAStore,
                 "integrity check: " + verdict};
      return nullptr;
    }
  }
  if ((rc = queryInt(db, "PRAGMA user_version", version)) != SQLITE_OK ||
      (rc = queryInt(db, "SELECT count(*) FROM sqlite_master", objects)) != SQLITE_OK) {
    return fail(rc, "reading it");
  }
  const bool empty = appId == 0 && version == 0 && objects == 0;
  if (!empty) {
    if (appId != kApplicationId) return reject("it is some other SQLite database");
    if (version != kSchemaVersion) {
      return reject("it has save format " + std::to_string(version) + ", this build reads " +
                    std::to_string(kSchemaVersion));
    }
    std::string problem = layoutProblem(db, rc);
    if (rc != SQLITE_OK) return fail(rc, "reading its layout");
    if (!problem.empty()) return reject(std::move(problem));
    // A main file without an identity (an older build's, or one killed before its first
    // checkpoint) cannot tell, and its journal is taken as its own.
    if (checkJournal && mainIdentity && fileIdentity(db) != mainIdentity) {
      failure = {Problem::kStaleJournal, "its journal belongs to another save file"};
      return nullptr;
    }

    // Read before anything is written, so that a disk that refuses writes still gives the
    // player their progress.
    Stmt select;
    rc = prepare(db, kSelectAll, select);
    if (rc != SQLITE_OK) return fail(rc, "loading it");
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
      std::string key = columnText(select.get(), 0);
      const int kind = sqlite3_column_int(select.get(), 1);
      if (kind == kKindInt) {
        // Clamped rather than wrapped, should the file have been edited by hand.
        values.setInt(key, clampToInt32(sqlite3_column_int64(select.get(), 2)));
      } else if (kind == kKindText) {
        values.setString(key, columnText(select.get(), 3));
      } else {
        log("SaveStore: " + path + ": ignoring key \"" + key + "\" of unknown kind " +
            std::to_string(kind));
      }
    }
    if (rc != SQLITE_DONE) return fail(rc, "loading it");
  }
  failure.valuesRead = true;
  if (!writing) return conn;

  // Only now that the file is known to be ours (or empty) may anything be written to it.
  std::string mode;
  rc = queryText(db, "PRAGMA journal_mode = WAL", mode);
  if (rc != SQLITE_OK) return fail(rc, "switching it to WAL");
  // With WAL, NORMAL keeps every committed frame through a killed process and never keeps half
  // a frame, without syncing the disk every frame; a power cut may only lose the latest frames.
  const char* sync = "PRAGMA synchronous = NORMAL";
  if (mode != "wal") {
    log("SaveStore: " + path + " cannot use WAL here (journal mode " + mode +
        "); using a rollback journal with full sync");
    sync = "PRAGMA synchronous = FULL";
  }
  rc = sqlite3_exec(db, sync, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "setting it up");
  // Checkpoints run only when the engine asks (scene changes, mission ends, the background),
  // never inside whichever frame's commit happens to fill the journal.
  rc = sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "setting it up");
  if (empty) {
    if (!initialize(db, failure)) return nullptr;
    // Folded into the file at once, so that the file alone names itself from the start.
    sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  } else {
    // The session's first write, at once: a folder that refuses the journal, a journal this user
    // may not write or a full disk shows up here rather than at the first commit of a game in
    // progress. It also puts the file's identity into this session's journal, which is how a
    // later start tells this journal from another file's. A store of an older build gets its
    // identity here, folded into the file at once. Another writer busy with the file says
    // nothing about any of that, so it does not count.
    const bool hadIdentity = fileIdentity(db).has_value();
    const std::string sql = std::string("BEGIN IMMEDIATE; ") + kCreateIdentity + "; " +
                            identityInsert(freshIdentity()) + "; " + kTouchIdentity + "; COMMIT";
    rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      const std::string message = sqlite3_errmsg(db);
      if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      if (classify(rc) != Problem::kUnavailable) {
        failure = {classify(rc), "writing to it: " + message, rc, true, sqlite3_system_errno(db)};
        return nullptr;
      }
    } else if (!hadIdentity) {
      sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
  }

  if ((rc = prepare(db, "BEGIN IMMEDIATE", conn->begin)) != SQLITE_OK ||
      (rc = prepare(db, kUpsert, conn->upsert)) != SQLITE_OK ||
      (rc = prepare(db, kTouchIdentity, conn->touch)) != SQLITE_OK ||
      (rc = prepare(db, "COMMIT", conn->commit)) != SQLITE_OK ||
      (rc = prepare(db, "ROLLBACK", conn->rollback)) != SQLITE_OK) {
    return fail(rc, "preparing it");
  }
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return conn;
}

bool anyExists(const std::string& base) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(base, ec))) return true;
  for (const char* suffix : kSiblings) {
    if (fs::exists(fs::symlink_status(base + suffix, ec))) return true;
  }
  return false;
}

struct Aside {
  std::string path;   // where the file went; empty when it could not be moved
  std::string error;  // empty when the file and all its siblings were moved
};

// Moves the file and its journal siblings to the first "<path>.corrupt-<n>" not taken yet.
// The check and the rename are not one step, but only this game writes in its save folder.
Aside setAside(const std::string& path) {
  Aside aside;
  std::string target;
  for (int n = 1; n <= 10000 && target.empty(); ++n) {
    std::string candidate = path + ".corrupt-" + std::to_string(n);
    if (!anyExists(candidate)) target = std::move(candidate);
  }
  if (target.empty()) {
    aside.error = "no free name for it";
    return aside;
  }
  std::error_code ec;
  fs::rename(path, target, ec);
  if (ec) {
    aside.error = "renaming it to " + target + ": " + ec.message();
    return aside;
  }
  aside.path = target;
  // A WAL left behind would be replayed into the fresh store, so the siblings move too.
  for (const char* suffix : kSiblings) {
    if (!fs::exists(fs::symlink_status(path + suffix, ec))) continue;
    fs::rename(path + suffix, target + suffix, ec);
    if (ec) {
      aside.error = "renaming " + path + suffix + " to " + target + suffix + ": " + ec.message();
      return aside;
    }
  }
  return aside;
}

// Runs a statement to its end and keeps its message, which a reset would replace.
int run(sqlite3_stmt* stmt, std::string& message) {
  int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) message = sqlite3_errmsg(sqlite3_db_handle(stmt));
  sqlite3_reset(stmt);
  return rc;
}

// Inside a transaction already begun when `inTransaction`; otherwise in one of its own. `code`
// is SQLite's code for a failure. With `touch`, the file's identity is written as well.
bool writeAll(Connection& conn, const Pending& pending, std::string& error, int& code,
              bool inTransaction = false, bool touch = false) {
  std::string message;
  int rc = SQLITE_OK;
  auto abandon = [&](const std::string& step) {
    error = step + ": " + message;
    code = rc;
    if (!sqlite3_get_autocommit(conn.db.get())) {
      std::string ignored;
      run(conn.rollback.get(), ignored);
    }
    return false;
  };
  if (!inTransaction && (rc = run(conn.begin.get(), message)) != SQLITE_DONE)
    return abandon("starting the transaction");
  if (touch && (rc = run(conn.touch.get(), message)) != SQLITE_DONE)
    return abandon("marking the journal");
  sqlite3_stmt* upsert = conn.upsert.get();
  for (const auto& [key, value] : pending) {
    sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (const int32_t* number = std::get_if<int32_t>(&value)) {
      sqlite3_bind_int(upsert, 2, kKindInt);
      sqlite3_bind_int(upsert, 3, *number);
      sqlite3_bind_null(upsert, 4);
    } else {
      const std::string& text = std::get<std::string>(value);
      sqlite3_bind_int(upsert, 2, kKindText);
      sqlite3_bind_null(upsert, 3);
      sqlite3_bind_text(upsert, 4, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
    rc = run(upsert, message);
    sqlite3_clear_bindings(upsert);  // the bound texts belong to the queue
    if (rc != SQLITE_DONE) return abandon("writing \"" + key + "\"");
  }
  if ((rc = run(conn.commit.get(), message)) != SQLITE_DONE) return abandon("committing");
  return true;
}

// Moves a journal that belongs to another file out of the way, unread, to the first
// "<path>.stale-<n>-wal" not taken yet. Empty with the reason when it could not be moved.
std::string setJournalAside(const std::string& path, std::string& error) {
  std::error_code ec;
  for (int n = 1; n <= 10000; ++n) {
    const std::string base = path + ".stale-" + std::to_string(n);
    if (fs::exists(fs::symlink_status(base + "-wal", ec))) continue;
    fs::rename(path + "-wal", base + "-wal", ec);
    if (ec) {
      error = "renaming " + path + "-wal to " + base + "-wal: " + ec.message();
      return {};
    }
    // The index beside it describes that journal; SQLite rebuilds its own.
    if (fs::exists(fs::symlink_status(path + "-shm", ec)))
      fs::rename(path + "-shm", base + "-shm", ec);
    return base + "-wal";
  }
  error = "no free name for it";
  return {};
}

// The advisory lock that makes one copy of the game the store's only writer: held on
// "<path>.lock" for as long as the store is open, and dropped by the system when the process
// ends however it ends.
enum class Lock { kTaken, kHeldElsewhere, kNone };

Lock takeLock(const std::string& path, int& fd) {
  fd = -1;
  std::error_code ec;
  // A copy that may not write the file needs no lock, and makes nothing beside it.
  if (fs::exists(fs::symlink_status(path, ec)) && access(path.c_str(), W_OK) != 0)
    return Lock::kNone;
  const std::string lockPath = path + ".lock";
  // Where the lock file cannot be made (a read-only or missing folder, a full disk and no lock
  // file yet), no other copy can have made it either; the store's own checks say what is wrong.
  fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return Lock::kNone;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::kTaken;
  const bool held = errno == EWOULDBLOCK;
  ::close(fd);
  fd = -1;
  return held ? Lock::kHeldElsewhere : Lock::kNone;
}

}  // namespace

SqliteStore::SqliteStore(std::string path, LogFn log)
    : path_(std::move(path)), log_(std::move(log)) {}

SqliteStore::~SqliteStore() {
  // Nothing may leave a destructor: a log sink that throws would end the program here.
  try {
    SqliteStore::commit();
    if (!pending_.empty()) {
      log("SaveStore: closing " + path_ + " with " + std::to_string(pending_.size()) +
          " writes that could not be saved; they are lost");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "SaveStore: closing %s failed: %s\n", path_.c_str(), e.what());
  } catch (...) {
    std::fprintf(stderr, "SaveStore: closing %s failed\n", path_.c_str());
  }
  conn_.reset();  // the file is closed before another copy may take it over
  if (lockFd_ >= 0) ::close(lockFd_);
}

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path, LogFn log) {
  std::unique_ptr<SqliteStore> store(new SqliteStore(path, std::move(log)));
  SqliteStore& s = *store;
  const std::string notSaved = std::string(kNotSavedNotice) + ": ";
  if (path.empty()) {  // SQLite would quietly make a temporary file of it
    s.tell(std::string("SaveStore: no save file given. ") + kNotSaved + ".",
           notSaved + "no save file was given.");
    return store;
  }
  std::error_code ec;
  // A device or a folder is no store file; SQLite would put its journal beside it.
  if (const fs::file_status target = fs::status(path, ec);
      fs::exists(target) && !fs::is_regular_file(target)) {
    s.tell("SaveStore: " + path + " is " + kindOfFile(target) +
               ", not a save file; left it untouched. " + kNotSaved + ".",
           notSaved + path + " is not a save file.");
    return store;
  }
  // One writer per store: a second copy of the game reads it and leaves it to the first.
  if (takeLock(path, s.lockFd_) == Lock::kHeldElsewhere) {
    s.readOnly(ReadOnlyBecause::kAnotherCopy, "another copy of the game has it open",
               kOpenElsewhereNotice);
    return store;
  }
  const Log storeLog = [&s](const std::string& line) { s.log(line); };
  Failure failure;
  MemoryStore values;
  auto conn = connect(path, storeLog, values, failure);
  if (!conn && failure.problem == Problem::kStaleJournal) {
    std::string why;
    const std::string aside = setJournalAside(path, why);
    if (aside.empty()) {
      s.tell("SaveStore: the journal beside " + path +
                 " belongs to another save file and could not be moved away (" + why +
                 "); left both untouched. " + kNotSaved + ".",
             notSaved + "the save file's journal belongs to another save file.");
      return store;
    }
    s.log("SaveStore: the journal beside " + path + " belongs to another save file (a copy put " +
          "in its place?); moved it to " + aside + " without applying it");
    values = MemoryStore();
    conn = connect(path, storeLog, values, failure);
  }
  if (conn) {
    s.conn_ = std::move(conn);
    s.cache_ = std::move(values);
    return store;
  }

  const fs::file_status status = fs::symlink_status(path, ec);
  if (!fs::exists(status)) {
    s.tell("SaveStore: cannot create " + path + " (" + failure.reason + "). " + kNotSaved + ".",
           diskFull(failure.code, failure.systemError)
               ? kDiskFullNotice
               : notSaved + "the save file cannot be created.");
    return store;
  }
  if (failure.problem == Problem::kNotWritable) {
    s.readOnly(ReadOnlyBecause::kNotWritable, failure.reason,
               notSaved + "the save file cannot be written.");
    return store;
  }
  if (failure.problem == Problem::kFault) {
    const std::string notice = diskFull(failure.code, failure.systemError)
                                   ? kDiskFullNotice
                                   : notSaved + "the save file cannot be written.";
    if (failure.valuesRead) {
      s.cache_ = std::move(values);
      s.tell("SaveStore: cannot write to " + path + " (" + failure.reason + "); playing with its " +
                 std::to_string(s.cache_.values().size()) + " values and left it untouched. " +
                 kNotSaved + ".",
             notice);
    } else {
      s.readOnly(ReadOnlyBecause::kFault, failure.reason, notice);
    }
    return store;
  }
  if (failure.problem == Problem::kUnavailable || !fs::is_regular_file(status)) {
    s.tell("SaveStore: cannot use " + path + " (" + failure.reason + "); left it untouched. " +
               kNotSaved + ".",
           notSaved + "the save file is in use or cannot be read.");
    return store;
  }

  save_detail::Salvage kept;
  if (failure.problem == Problem::kDamaged) kept = save_detail::salvage(path);
  const Aside aside = setAside(path);
  if (aside.path.empty()) {
    s.tell("SaveStore: " + path + " is not a readable save store (" + failure.reason +
               ") and could not be moved aside (" + aside.error + "); left it untouched. " +
               kNotSaved + ".",
           notSaved + "the save file is damaged and cannot be replaced.");
    return store;
  }
  if (!aside.error.empty()) {
    s.tell("SaveStore: " + path + " is not a readable save store (" + failure.reason +
               "); moved it to " + aside.path + " but not all of its files (" + aside.error +
               "), so no fresh store was started. " + kNotSaved + ".",
           notSaved + "the save file is damaged and cannot be replaced.");
    return store;
  }

  values = MemoryStore();
  if (auto fresh = connect(path, storeLog, values, failure)) {
    s.conn_ = std::move(fresh);
    s.cache_ = std::move(values);
  } else {
    s.tell("SaveStore: " + path + " is not a readable save store (" + failure.reason +
               "); moved it to " + aside.path + " but cannot start a fresh store there (" +
               failure.reason + "). " + kNotSaved + ".",
           notSaved + "the save file is damaged and cannot be replaced.");
    for (const auto& [key, value] : kept.values) s.put(key, value);
    return store;
  }
  if (failure.problem != Problem::kDamaged) {
    s.tell("SaveStore: " + path + " is not a readable save store (" + failure.reason +
               "); moved it to " + aside.path + " and started a fresh store",
           "The save file could not be read and was set aside; a new game begins.");
    return store;
  }
  for (const auto& [key, value] : kept.values) s.put(key, value);
  s.commit();
  const std::string lost = save_detail::lostText(kept);
  s.tell("SaveStore: " + path + " is damaged (" + failure.reason + "); moved it to " + aside.path +
             " and started a fresh store with the values that could still be read: " +
             std::to_string(kept.values.size()) + " saved, " + lost,
         "The save file was damaged: " + std::to_string(kept.values.size()) +
             " values were recovered, " + lost + ".");
  return store;
}

// Reads what it can of a store this session will not write, and plays on in memory. Another
// copy's store is read as it is, journal and all, which that copy keeps consistent. A store this
// user may not write is read through a private copy (SQLite needs to write beside a WAL file to
// read it), so nothing is made beside it. The main file alone, as it lies, is the last resort:
// it needs nothing written anywhere, which a full disk may refuse.
void SqliteStore::readOnly(ReadOnlyBecause because, const std::string& reason,
                           const std::string& notice) {
  const Log quiet = [](const std::string&) {};
  Failure failure;
  MemoryStore values;
  std::string line;
  bool read = false;
  bool damaged = false;
  if (because == ReadOnlyBecause::kAnotherCopy) {
    read = connect(path_, quiet, values, failure, Access::kRead) != nullptr;
    damaged = !read && failure.problem == Problem::kDamaged;
    if (damaged) {  // the other copy sets it aside; this one plays with what can be read
      const save_detail::Salvage kept = save_detail::salvage(path_);
      for (const auto& [key, value] : kept.values) put(key, value);
      line = "is open in another copy of the game (" + reason + ") and is damaged (" +
             failure.reason + "); playing with the " + std::to_string(kept.values.size()) +
             " values that could still be read";
    }
  }
  std::error_code ec;
  std::string copyDir;
  if (!read && !damaged && fs::exists(fs::symlink_status(path_, ec))) {
    std::random_device seed;
    for (int attempt = 0; attempt < 16 && copyDir.empty(); ++attempt) {
      fs::path candidate =
          fs::temp_directory_path(ec) / ("fps-game-store-" + std::to_string(seed()));
      if (!ec && fs::create_directory(candidate, ec) && !ec) copyDir = candidate.string();
    }
    bool copied = !copyDir.empty();
    const std::string copy = copyDir + "/save.db";
    if (copied) {
      fs::permissions(copyDir, fs::perms::owner_all, ec);
      // The copies are this user's own, writable whatever the originals' modes.
      auto copyOne = [&](const std::string& from, const std::string& to) {
        if (!fs::copy_file(from, to, ec) || ec) return false;
        fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, ec);
        return !ec;
      };
      copied = copyOne(path_, copy);
      for (const char* suffix : {"-wal", "-journal"}) {
        if (copied && fs::exists(path_ + suffix, ec))
          copied = copyOne(path_ + suffix, copy + suffix);
      }
    }
    if (copied) {
      values = MemoryStore();
      read = connect(copy, quiet, values, failure) != nullptr ||
             (failure.problem == Problem::kFault && failure.valuesRead);
      damaged = failure.problem == Problem::kDamaged;
      if (damaged) {
        const save_detail::Salvage kept = save_detail::salvage(copy);
        for (const auto& [key, value] : kept.values) put(key, value);
        line = "can be read but not written (" + reason + ") and is damaged (" + failure.reason +
               "); playing with the " + std::to_string(kept.values.size()) +
               " values that could still be read";
      }
    }
  }
  if (!read && !damaged && fs::exists(fs::symlink_status(path_, ec))) {
    values = MemoryStore();
    read = connect(path_, quiet, values, failure, Access::kFile) != nullptr;
  }
  if (!copyDir.empty()) fs::remove_all(copyDir, ec);
  if (read) cache_ = std::move(values);
  const char* what = because == ReadOnlyBecause::kAnotherCopy
                         ? "is open in another copy of the game"
                     : because == ReadOnlyBecause::kFault ? "cannot be written"
                                                          : "can be read but not written";
  if (line.empty()) {
    line =
        read ? std::string(what) + " (" + reason + "); playing with its " +
                   std::to_string(cache_.values().size()) + " values"
        : !fs::exists(fs::symlink_status(path_, ec))
            ? std::string(what) + " (" + reason + ") and does not exist yet"
            : std::string(what) + " (" + reason + ") and cannot be read (" + failure.reason + ")";
  }
  tell("SaveStore: " + path_ + " " + line + "; left it untouched. " + kNotSaved + ".", notice);
}

int32_t SqliteStore::getInt(const std::string& key) const {
  return cache_.getInt(key);
}

std::string SqliteStore::getString(const std::string& key) const {
  return cache_.getString(key);
}

void SqliteStore::setInt(const std::string& key, int32_t value) {
  cache_.setInt(key, value);
  ++writes_;
  if (conn_) pending_.insert_or_assign(key, value);
}

void SqliteStore::setString(const std::string& key, const std::string& value) {
  cache_.setString(key, value);
  ++writes_;
  if (conn_) pending_.insert_or_assign(key, value);
}

void SqliteStore::put(const std::string& key, const StoredValue& value) {
  if (const int32_t* n = std::get_if<int32_t>(&value))
    setInt(key, *n);
  else
    setString(key, std::get<std::string>(value));
}

void SqliteStore::commit() {
  if (!conn_ || pending_.empty()) return;
  std::string error;
  int code = SQLITE_OK;
  if (writeAll(*conn_, pending_, error, code, /*inTransaction=*/false, touchNext_)) {
    if (failedCommits_ > 0) {
      log("SaveStore: saving to " + path_ + " works again after " + std::to_string(failedCommits_) +
          " failed commits; nothing was lost");
      notice_ = openNotice_;
    }
    failedCommits_ = 0;
    touchNext_ = false;
    pending_.clear();
    return;
  }
  // Logged once per run of failures: a full disk would otherwise fill the log every frame. The
  // player is told at once, and the notice stays until a commit works again.
  bool first = failedCommits_ == 0;
  if (failedCommits_ < std::numeric_limits<decltype(failedCommits_)>::max()) ++failedCommits_;
  if (first) {
    openNotice_ = notice_;
    notice_ = diskFull(code, sqlite3_system_errno(conn_->db.get()))
                  ? kDiskFullNotice
                  : std::string(kNotSavedNotice) + ": the save file cannot be written.";
    log("SaveStore: could not save to " + path_ + " (" + error + "); keeping " +
        std::to_string(pending_.size()) + " unsaved writes and retrying at every commit");
  }
}

void SqliteStore::checkpoint() {
  if (!conn_) return;
  int rc = sqlite3_wal_checkpoint_v2(conn_->db.get(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                     nullptr);
  // A checkpoint may let the next commit start the journal afresh, which must then hold the
  // file's identity again.
  touchNext_ = true;
  if (rc == SQLITE_OK) {
    checkpointFailed_ = false;
    return;
  }
  // The frames stay safe in the journal; the next checkpoint tries again.
  if (!checkpointFailed_) {
    log("SaveStore: could not fold the journal of " + path_ + " into it (" +
        sqlite3_errmsg(conn_->db.get()) + "); trying again at the next checkpoint");
  }
  checkpointFailed_ = true;
}

bool SqliteStore::replaceAll(const StoredValues& values, std::string& error) {
  if (!conn_) {
    error = notice_.empty() ? "progress is not being saved to " + path_ : notice_;
    return false;
  }
  commit();
  if (!pending_.empty()) {
    error = "the store's own pending writes could not be saved";
    return false;
  }
  Pending all(values.begin(), values.end());
  sqlite3* db = conn_->db.get();
  // The delete joins the frame's transaction: either the old values or the new ones, whole.
  std::string message;
  if (run(conn_->begin.get(), message) != SQLITE_DONE) {
    error = "starting the transaction: " + message;
    return false;
  }
  if (sqlite3_exec(db, "DELETE FROM save_values", nullptr, nullptr, nullptr) != SQLITE_OK) {
    error = std::string("clearing it: ") + sqlite3_errmsg(db);
    run(conn_->rollback.get(), message);
    return false;
  }
  int code = SQLITE_OK;
  if (!writeAll(*conn_, all, error, code, /*inTransaction=*/true, /*touch=*/true)) return false;
  touchNext_ = false;
  cache_ = MemoryStore();
  ++writes_;
  for (const auto& [key, value] : values) {
    if (const int32_t* n = std::get_if<int32_t>(&value))
      cache_.setInt(key, *n);
    else
      cache_.setString(key, std::get<std::string>(value));
  }
  return true;
}

bool SqliteStore::copyTo(const std::string& target, std::string& error) {
  if (!conn_) {
    error = "progress is not being saved to " + path_;
    return false;
  }
  std::error_code ec;
  if (fs::exists(fs::symlink_status(target, ec))) {
    error = target + " already exists";
    return false;
  }
  Stmt vacuum;
  int rc = prepare(conn_->db.get(), "VACUUM INTO ?1", vacuum);
  if (rc == SQLITE_OK) {
    sqlite3_bind_text(vacuum.get(), 1, target.c_str(), -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(vacuum.get());
  }
  if (rc != SQLITE_OK && rc != SQLITE_DONE) {
    error = "copying it to " + target + ": " + sqlite3_errmsg(conn_->db.get());
    return false;
  }
  // The copy is a file of its own: a journal of this file must never be taken for its journal.
  sqlite3* raw = nullptr;
  rc = sqlite3_open_v2(target.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  std::unique_ptr<sqlite3, save_detail::DbCloser> copy(raw);
  const std::string renew =
      std::string("BEGIN IMMEDIATE; ") + kCreateIdentity + "; " + identityInsert(0) +
      "; UPDATE save_file SET id = " + std::to_string(freshIdentity()) + "; COMMIT";
  if (rc == SQLITE_OK) rc = sqlite3_exec(raw, renew.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    error = "marking the copy " + target + " as a file of its own: " + sqlite3_errmsg(raw);
    copy.reset();
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(target + suffix, ec);
    return false;
  }
  return true;
}

std::string StoreNoticeShown::at(const SaveStore& store, double now) {
  std::string notice = store.notice();
  if (!started_ || notice != notice_) {
    notice_ = std::move(notice);
    since_ = now;
    started_ = true;
  }
  if (notice_.empty()) return {};
  if (store.unsaved() || now - since_ < kPassingSeconds) return notice_;
  return {};
}

StoreReading readStoreFile(const std::string& path) {
  StoreReading reading;
  const Log quiet = [](const std::string&) {};
  Failure failure;
  MemoryStore values;
  // A journal with frames is read with the file (another copy of the game may be writing it);
  // without one the file is read as it lies.
  const Access access = journalWithFrames(path) ? Access::kRead : Access::kFile;
  if (connect(path, quiet, values, failure, access)) {
    reading.outcome = StoreReading::Outcome::kRead;
    reading.values = values.values();
    return reading;
  }
  reading.reason = failure.reason;
  if (failure.problem == Problem::kDamaged) {
    save_detail::Salvage kept = save_detail::salvage(path);
    reading.outcome = StoreReading::Outcome::kDamaged;
    reading.values = std::move(kept.values);
    reading.lost = save_detail::lostText(kept);
    return reading;
  }
  if (failure.problem == Problem::kNotAStore)
    reading.reason = "it is no save store: " + failure.reason;
  return reading;
}

bool SqliteStore::unsaved() const {
  return !conn_ || failedCommits_ > 0;
}

void SqliteStore::tell(const std::string& line, std::string notice) {
  notice_ = std::move(notice);
  log(line);
}

void SqliteStore::log(const std::string& line) const {
  if (log_) {
    log_(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());  // never move or lose a save without a word
  }
}

std::string kindOfFile(const fs::file_status& status) {
  switch (status.type()) {
    case fs::file_type::directory:
      return "a folder";
    case fs::file_type::character:
      return "a character device";
    case fs::file_type::block:
      return "a block device";
    case fs::file_type::fifo:
      return "a pipe";
    case fs::file_type::socket:
      return "a socket";
    default:
      return "an unknown kind of file";
  }
}

}  // namespace engine
