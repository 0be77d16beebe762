#include "engine/save_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iterator>
#include <limits>
#include <system_error>
#include <utility>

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

}  // namespace save_detail

namespace {

namespace fs = std::filesystem;
using save_detail::Connection;
using save_detail::Stmt;
using Pending = std::unordered_map<std::string, std::variant<int32_t, std::string>>;
using Log = std::function<void(const std::string&)>;

// Marks a file as this game's store, so another app's database is never taken for one.
constexpr int32_t kApplicationId = 0x46505353;  // "FPSS"
constexpr int kSchemaVersion = 1;
// Long enough to ride out another connection's checkpoint, short enough not to stall a frame
// for long when something else holds the file.
constexpr int kBusyTimeoutMs = 250;
constexpr int kKindInt = 1;
constexpr int kKindText = 2;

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

enum class Problem {
  kNotAStore,    // the file's content is bad: set it aside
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
    default:
      return Problem::kNotAStore;
  }
}

int32_t clampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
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

  {
    Stmt check;
    rc = prepare(db, "PRAGMA quick_check", check);
    if (rc != SQLITE_OK) return fail(rc, "reading it");
    rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) return fail(rc, "checking it");
    std::string verdict = columnText(check.get(), 0);
    if (verdict != "ok") return reject("integrity check: " + verdict);
  }

  int64_t appId = 0;
  int64_t version = 0;
  int64_t objects = 0;
  if ((rc = queryInt(db, "PRAGMA application_id", appId)) != SQLITE_OK ||
      (rc = queryInt(db, "PRAGMA user_version", version)) != SQLITE_OK ||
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
  if (mode != "wal") {
    log("SaveStore: " + path + " cannot use WAL here (journal mode " + mode +
        "); using a rollback journal with full sync");
    sync = "PRAGMA synchronous = FULL";
  }
  rc = sqlite3_exec(db, sync, nullptr, nullptr, nullptr);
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

bool writeAll(Connection& conn, const Pending& pending, std::string& error) {
  std::string message;
  auto abandon = [&](const std::string& step) {
    error = step + ": " + message;
    if (!sqlite3_get_autocommit(conn.db.get())) {
      std::string ignored;
      run(conn.rollback.get(), ignored);
    }
    return false;
  };
  if (run(conn.begin.get(), message) != SQLITE_DONE) return abandon("starting the transaction");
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
  if (path.empty()) {  // SQLite would quietly make a temporary file of it
    store->log(std::string("SaveStore: no save file given. ") + kNotSaved + ".");
    return store;
  }
  const Log storeLog = [&store](const std::string& line) { store->log(line); };
  Failure failure;
  MemoryStore values;
  if (auto conn = connect(path, storeLog, values, failure)) {
    store->conn_ = std::move(conn);
    store->cache_ = std::move(values);
    return store;
  }

  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (!fs::exists(status)) {
    store->log("SaveStore: cannot create " + path + " (" + failure.reason + "). " + kNotSaved +
               ".");
    return store;
  }
  if (failure.problem == Problem::kUnavailable || !fs::is_regular_file(status)) {
    store->log("SaveStore: cannot use " + path + " (" + failure.reason + "); left it untouched. " +
               kNotSaved + ".");
    return store;
  }

  const Aside aside = setAside(path);
  if (aside.path.empty()) {
    store->log("SaveStore: " + path + " is not a readable save store (" + failure.reason +
               ") and could not be moved aside (" + aside.error + "); left it untouched. " +
               kNotSaved + ".");
    return store;
  }
  if (!aside.error.empty()) {
    store->log("SaveStore: " + path + " is not a readable save store (" + failure.reason +
               "); moved it to " + aside.path + " but not all of its files (" + aside.error +
               "), so no fresh store was started. " + kNotSaved + ".");
    return store;
  }
  store->log("SaveStore: " + path + " is not a readable save store (" + failure.reason +
             "); moved it to " + aside.path + " and started a fresh store");

  values = MemoryStore();
  if (auto conn = connect(path, storeLog, values, failure)) {
    store->conn_ = std::move(conn);
    store->cache_ = std::move(values);
    return store;
  }
  store->log("SaveStore: cannot start a fresh store at " + path + " (" + failure.reason + "). " +
             kNotSaved + ".");
  return store;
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

void SqliteStore::log(const std::string& line) const {
  if (log_) {
    log_(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());  // never move or lose a save without a word
  }
}

}  // namespace engine
