// Store files for the store's tests: a temporary folder, a log sink, raw bytes and a raw SQLite
// connection to shape files the way another program or a damaged disk would.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/save_store.h"

namespace engine::store_test {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/save_store_test-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) ADD_FAILURE() << "mkdtemp failed";
    path_ = made ? made : "";
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct LogSink {
  LogFn fn() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
  std::vector<std::string> lines;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline bool exists(const std::string& path) {
  return fs::exists(fs::symlink_status(path));
}

inline std::string randomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xff);
  return bytes;
}

// A connection of its own, to shape files the way another program or a hand edit would.
class RawDb {
 public:
  explicit RawDb(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db_);
  }
  ~RawDb() { sqlite3_close_v2(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  void exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (error ? error : "?");
    }
    sqlite3_free(error);
  }
  void setStoredInt(const std::string& key, int64_t value) {
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_, "UPDATE save_values SET int_value = ?1 WHERE key = ?2", -1,
                                 &stmt, nullptr),
              SQLITE_OK);
    sqlite3_bind_int64(stmt, 1, value);
    sqlite3_bind_text(stmt, 2, key.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    EXPECT_EQ(sqlite3_changes(db_), 1);
    sqlite3_finalize(stmt);
  }
  sqlite3* get() { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// Kills the process that writes the frames, so it must not outlive a failed assertion.
struct ChildGuard {
  ~ChildGuard() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  pid_t pid = -1;
};

// Runs `play` in a child process; `play` writes a byte to the descriptor it is given once the
// game is going, and never returns. The child is killed with SIGKILL `after` that byte. False,
// with the reason, when it did not get going or ended by itself.
inline bool killWhilePlaying(const std::function<void(int ready)>& play,
                             std::chrono::microseconds after, std::string& why) {
  int ready[2];
  if (pipe(ready) != 0) {
    why = "no pipe";
    return false;
  }
  ChildGuard child;
  child.pid = fork();
  if (child.pid < 0) {
    why = "no fork";
    return false;
  }
  if (child.pid == 0) {
    close(ready[0]);
    play(ready[1]);
    _exit(0);
  }
  close(ready[1]);
  char byte = 0;
  const ssize_t got = read(ready[0], &byte, 1);
  close(ready[0]);
  if (got != 1) {
    why = "the game did not get going";
    return false;
  }
  std::this_thread::sleep_for(after);
  kill(child.pid, SIGKILL);
  int status = 0;
  const bool reaped = waitpid(child.pid, &status, 0) == child.pid;
  child.pid = -1;
  if (!reaped || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
    why = "the game ended by itself";
    return false;
  }
  return true;
}

// A store of the game's values in memory whose commit and checkpoint a test shapes.
class ForwardingStore : public SaveStore {
 public:
  int32_t getInt(const std::string& key) const override { return values_.getInt(key); }
  void setInt(const std::string& key, int32_t v) override { values_.setInt(key, v); }
  std::string getString(const std::string& key) const override { return values_.getString(key); }
  void setString(const std::string& key, const std::string& v) override {
    values_.setString(key, v);
  }
  StoredValues values() const override { return values_.values(); }

 private:
  MemoryStore values_;
};

inline void makeStore(const std::string& path, int keys) {
  auto store = SqliteStore::open(path, nullptr);
  for (int i = 0; i < keys; ++i) {
    store->setString("key" + std::to_string(i), std::string(200, static_cast<char>('a' + i % 26)));
  }
}

}  // namespace engine::store_test
