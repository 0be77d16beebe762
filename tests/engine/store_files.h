// Store files for the store's tests: a temporary folder, a log sink, raw bytes and a raw SQLite
// connection to shape files the way another program or a damaged disk would.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

  // Reads everything the child writes to `fd` until it closes it (then closes `fd`), waits for
  // the child and returns what it wrote; its wait status goes to `status`.
  std::string readAllAndWait(int fd, int& status) {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(fd);
    status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return text;
  }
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

// A disk that can be made full for SQLite: while `full` is set, every write to a file and every
// growth of a journal's shared index fails as on a full disk, and reads go on. Installed as the
// default VFS for as long as the object lives; one at a time.
class FullDiskVfs {
 public:
  FullDiskVfs() {
    base_ = sqlite3_vfs_find(nullptr);
    vfs_ = *base_;
    vfs_.zName = "full-disk";
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
    vfs_.xOpen = &FullDiskVfs::open;
    self() = this;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FullDiskVfs() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(base_, 1);
    self() = nullptr;
  }
  FullDiskVfs(const FullDiskVfs&) = delete;
  FullDiskVfs& operator=(const FullDiskVfs&) = delete;

  bool full = false;

 private:
  struct File {
    sqlite3_file base;
    sqlite3_io_methods methods;  // the real file's own, wrapped
    sqlite3_file* real;
  };
  static FullDiskVfs*& self() {
    static FullDiskVfs* vfs = nullptr;
    return vfs;
  }
  static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
  static int open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->base.pMethods = nullptr;
    const int rc = self()->base_->xOpen(self()->base_, name, file->real, flags, outFlags);
    if (file->real->pMethods) {
      self()->wrapped_ = *file->real->pMethods;
      self()->wrapped_.xClose = [](sqlite3_file* f) {
        const int rc = real(f)->pMethods->xClose(real(f));
        f->pMethods = nullptr;
        return rc;
      };
      self()->wrapped_.xRead = [](sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
        return real(f)->pMethods->xRead(real(f), out, n, at);
      };
      self()->wrapped_.xWrite = [](sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
        if (self()->full) return SQLITE_FULL;
        return real(f)->pMethods->xWrite(real(f), in, n, at);
      };
      self()->wrapped_.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
        return real(f)->pMethods->xTruncate(real(f), size);
      };
      self()->wrapped_.xSync = [](sqlite3_file* f, int flags) {
        return real(f)->pMethods->xSync(real(f), flags);
      };
      self()->wrapped_.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
        return real(f)->pMethods->xFileSize(real(f), size);
      };
      self()->wrapped_.xLock = [](sqlite3_file* f, int lock) {
        return real(f)->pMethods->xLock(real(f), lock);
      };
      self()->wrapped_.xUnlock = [](sqlite3_file* f, int lock) {
        return real(f)->pMethods->xUnlock(real(f), lock);
      };
      self()->wrapped_.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return real(f)->pMethods->xCheckReservedLock(real(f), out);
      };
      self()->wrapped_.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        return real(f)->pMethods->xFileControl(real(f), op, arg);
      };
      self()->wrapped_.xSectorSize = [](sqlite3_file* f) {
        return real(f)->pMethods->xSectorSize(real(f));
      };
      self()->wrapped_.xDeviceCharacteristics = [](sqlite3_file* f) {
        return real(f)->pMethods->xDeviceCharacteristics(real(f));
      };
      // The index grows by writing to it, which a full disk refuses.
      self()->wrapped_.xShmMap = [](sqlite3_file* f, int region, int size, int extend,
                                    void volatile** out) {
        const int rc = real(f)->pMethods->xShmMap(real(f), region, size, 0, out);
        if (rc != SQLITE_OK || *out || !extend) return rc;
        if (self()->full) return SQLITE_FULL;
        return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
      };
      self()->wrapped_.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
        return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
      };
      self()->wrapped_.xShmBarrier = [](sqlite3_file* f) {
        real(f)->pMethods->xShmBarrier(real(f));
      };
      self()->wrapped_.xShmUnmap = [](sqlite3_file* f, int del) {
        return real(f)->pMethods->xShmUnmap(real(f), del);
      };
      // Memory-mapped reads stand aside, so every read goes through xRead.
      file->methods = self()->wrapped_;
      file->methods.iVersion = std::min(file->real->pMethods->iVersion, 2);
      if (file->methods.iVersion < 2 || !file->real->pMethods->xShmMap) {
        file->methods.xShmMap = nullptr;
        file->methods.xShmLock = nullptr;
        file->methods.xShmBarrier = nullptr;
        file->methods.xShmUnmap = nullptr;
      }
      file->base.pMethods = &file->methods;
    }
    return rc;
  }

  sqlite3_vfs* base_ = nullptr;
  sqlite3_vfs vfs_{};
  sqlite3_io_methods wrapped_{};
};

inline void makeStore(const std::string& path, int keys) {
  auto store = SqliteStore::open(path, nullptr);
  for (int i = 0; i < keys; ++i) {
    store->setString("key" + std::to_string(i), std::string(200, static_cast<char>('a' + i % 26)));
  }
}

}  // namespace engine::store_test
