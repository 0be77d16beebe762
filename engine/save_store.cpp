#include "engine/save_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iterator>
#include <limits>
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
}

std::string MemoryStore::getString(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return {};
  const std::string* value = std::get_if<std::string>(&it->second);
  return value ? *value : std::string();
}

void MemoryStore::setString(const std::string& key, const std::string& value) {
  values_.insert_or_assign(key, value);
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

constexpr const char* kSiblings[] = {"-wal", "-shm", "-journal"};
constexpr const char* kNotSaved = "PROGRESS OF THIS SESSION WILL NOT BE SAVED";
constexpr const char* kNotSavedNotice = "Progress will not be saved";

enum class Problem {
  kNotAStore,    // the file's content is bad: set it aside
  kDamaged,      // our store with damaged pages: set it aside, keeping what can still be read
  kNotWritable,  // readable at most (permissions, a read-only folder): play with it, never move it
  kUnavailable,  // busy or out of memory: says nothing about the file, so leave it alone
};

struct Failure {
  Problem problem = Problem::kNotAStore;
  std::string reason;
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
    default:
      return Problem::kNotAStore;
  }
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
  auto fail = [&](Problem problem, const std::string& reason) {
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    failure = {problem, reason};
    return false;
  };
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(classify(rc), std::string("creating it: ") + sqlite3_errmsg(db));
  int64_t objects = 0;
  rc = queryInt(db, "SELECT count(*) FROM sqlite_master", objects);
  if (rc != SQLITE_OK) return fail(classify(rc), std::string("creating it: ") + sqlite3_errmsg(db));
  if (objects != 0) return fail(Problem::kUnavailable, "another process is creating it");
  const std::string sql = std::string(kCreateTable) +
                          "; PRAGMA application_id = " + std::to_string(kApplicationId) +
                          "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + "; COMMIT";
  rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(classify(rc), std::string("creating it: ") + sqlite3_errmsg(db));
  return true;
}

// Opens the file, decides whether it is a store (creating one in an empty file), and loads it.
std::unique_ptr<Connection> connect(const std::string& path, const Log& log, MemoryStore& values,
                                    Failure& failure) {
  auto conn = std::make_unique<Connection>();
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  conn->db.reset(db);  // a handle comes back even when opening fails, and must be closed
  auto fail = [&](int code, const char* step) -> std::unique_ptr<Connection> {
    failure = {classify(code), std::string(step) + ": " + sqlite3_errmsg(db)};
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
  if (sqlite3_db_readonly(db, "main") == 1) {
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
  }

  // Only now that the file is known to be ours (or empty) may anything be written to it.
  std::string mode;
  rc = queryText(db, "PRAGMA journal_mode = WAL", mode);
  if (rc != SQLITE_OK) return fail(rc, "switching it to WAL");
  // With WAL, NORMAL keeps every committed frame through a killed process and never keeps half
  // a frame, without syncing the disk every frame; a power cut may only lose the latest frames.
  const char* sync = "PRAGMA synchronous = NORMAL";
  // A write that is rolled back at once: a folder that refuses the journal, or a journal this
  // user may not write, shows up here rather than at the first commit of a game in progress.
  // Another writer busy with the file says nothing about that, so it does not count.
  if (!empty) {
    rc = sqlite3_exec(
        db,
        ("BEGIN IMMEDIATE; PRAGMA user_version = " + std::to_string(kSchemaVersion) + "; ROLLBACK")
            .c_str(),
        nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      const std::string message = sqlite3_errmsg(db);
      if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      if (classify(rc) != Problem::kUnavailable) {
        failure = {classify(rc), "writing to it: " + message};
        return nullptr;
      }
    }
  }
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
  if (empty && !initialize(db, failure)) return nullptr;

  {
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

  if ((rc = prepare(db, "BEGIN IMMEDIATE", conn->begin)) != SQLITE_OK ||
      (rc = prepare(db, kUpsert, conn->upsert)) != SQLITE_OK ||
      (rc = prepare(db, "COMMIT", conn->commit)) != SQLITE_OK ||
      (rc = prepare(db, "ROLLBACK", conn->rollback)) != SQLITE_OK) {
    return fail(rc, "preparing it");
  }
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return conn;
}

std::string kindOf(const fs::file_status& status) {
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
      return "not a regular file";
  }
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

// Inside a transaction already begun when `inTransaction`; otherwise in one of its own.
bool writeAll(Connection& conn, const Pending& pending, std::string& error,
              bool inTransaction = false) {
  std::string message;
  auto abandon = [&](const std::string& step) {
    error = step + ": " + message;
    if (!sqlite3_get_autocommit(conn.db.get())) {
      std::string ignored;
      run(conn.rollback.get(), ignored);
    }
    return false;
  };
  if (!inTransaction && run(conn.begin.get(), message) != SQLITE_DONE)
    return abandon("starting the transaction");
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
    const int rc = run(upsert, message);
    sqlite3_clear_bindings(upsert);  // the bound texts belong to the queue
    if (rc != SQLITE_DONE) return abandon("writing \"" + key + "\"");
  }
  if (run(conn.commit.get(), message) != SQLITE_DONE) return abandon("committing");
  return true;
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
    s.tell("SaveStore: " + path + " is " + kindOf(target) +
               ", not a save file; left it untouched. " + kNotSaved + ".",
           notSaved + path + " is not a save file.");
    return store;
  }
  const Log storeLog = [&s](const std::string& line) { s.log(line); };
  Failure failure;
  MemoryStore values;
  if (auto conn = connect(path, storeLog, values, failure)) {
    s.conn_ = std::move(conn);
    s.cache_ = std::move(values);
    return store;
  }

  const fs::file_status status = fs::symlink_status(path, ec);
  if (!fs::exists(status)) {
    s.tell("SaveStore: cannot create " + path + " (" + failure.reason + "). " + kNotSaved + ".",
           notSaved + "the save file cannot be created.");
    return store;
  }
  if (failure.problem == Problem::kNotWritable) {
    s.readUnwritable(failure.reason);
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
  if (auto conn = connect(path, storeLog, values, failure)) {
    s.conn_ = std::move(conn);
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
  const std::string lost = kept.unreadablePages > 0
                               ? "about " +
                                     std::to_string(kept.lostValues + kept.lostOnUnreadablePages) +
                                     " lost (on " + std::to_string(kept.unreadablePages) +
                                     " unreadable page" + (kept.unreadablePages == 1 ? ")" : "s)")
                               : std::to_string(kept.lostValues) + " lost";
  s.tell("SaveStore: " + path + " is damaged (" + failure.reason + "); moved it to " + aside.path +
             " and started a fresh store with the values that could still be read: " +
             std::to_string(kept.values.size()) + " saved, " + lost,
         "The save file was damaged: " + std::to_string(kept.values.size()) +
             " values were recovered, " + lost + ".");
  return store;
}

// Reads a store this user may not write through a private copy (SQLite needs to write beside
// a WAL file to read it), and plays on in memory.
void SqliteStore::readUnwritable(const std::string& reason) {
  const std::string notSaved = std::string(kNotSavedNotice) + ": the save file cannot be written.";
  std::error_code ec;
  std::string copyDir;
  std::random_device seed;
  for (int attempt = 0; attempt < 16 && copyDir.empty(); ++attempt) {
    fs::path candidate = fs::temp_directory_path(ec) / ("fps-game-store-" + std::to_string(seed()));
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
      if (copied && fs::exists(path_ + suffix, ec)) copied = copyOne(path_ + suffix, copy + suffix);
    }
  }
  const std::string why = copied ? "" : ec ? ec.message() : "no temporary folder";
  Failure failure;
  MemoryStore values;
  const Log quiet = [](const std::string&) {};
  std::string line;
  if (copied && connect(copy, quiet, values, failure)) {
    cache_ = std::move(values);
    line = "can be read but not written (" + reason + "); playing with its " +
           std::to_string(cache_.values().size()) + " values";
  } else if (copied && failure.problem == Problem::kDamaged) {
    const save_detail::Salvage kept = save_detail::salvage(copy);
    for (const auto& [key, value] : kept.values) put(key, value);
    line = "can be read but not written (" + reason + ") and is damaged (" + failure.reason +
           "); playing with the " + std::to_string(kept.values.size()) +
           " values that could still be read";
  } else {
    line = "cannot be written (" + reason + ") nor read (" + (copied ? failure.reason : why) + ")";
  }
  if (!copyDir.empty()) fs::remove_all(copyDir, ec);
  tell("SaveStore: " + path_ + " " + line + "; left it untouched. " + kNotSaved + ".", notSaved);
}

int32_t SqliteStore::getInt(const std::string& key) const {
  return cache_.getInt(key);
}

std::string SqliteStore::getString(const std::string& key) const {
  return cache_.getString(key);
}

void SqliteStore::setInt(const std::string& key, int32_t value) {
  cache_.setInt(key, value);
  if (conn_) pending_.insert_or_assign(key, value);
}

void SqliteStore::setString(const std::string& key, const std::string& value) {
  cache_.setString(key, value);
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
  if (writeAll(*conn_, pending_, error)) {
    if (failedCommits_ > 0) {
      log("SaveStore: saving to " + path_ + " works again after " + std::to_string(failedCommits_) +
          " failed commits; nothing was lost");
    }
    failedCommits_ = 0;
    pending_.clear();
    return;
  }
  // Logged once per run of failures: a full disk would otherwise fill the log every frame.
  bool first = failedCommits_ == 0;
  if (failedCommits_ < std::numeric_limits<decltype(failedCommits_)>::max()) ++failedCommits_;
  if (first) {
    log("SaveStore: could not save to " + path_ + " (" + error + "); keeping " +
        std::to_string(pending_.size()) + " unsaved writes and retrying at every commit");
  }
}

void SqliteStore::checkpoint() {
  if (!conn_) return;
  int rc = sqlite3_wal_checkpoint_v2(conn_->db.get(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                     nullptr);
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
    error = "progress is not being saved to " + path_;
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
  if (!writeAll(*conn_, all, error, /*inTransaction=*/true)) return false;
  cache_ = MemoryStore();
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
  return true;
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

}  // namespace engine
