// The game's persistent key–value store: 32-bit integers and texts under case-sensitive keys.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

namespace engine {

namespace save_detail {
struct Connection;  // the open file and its prepared statements
}

using LogFn = std::function<void(const std::string&)>;  // developer log line sink
using StoredValue = std::variant<int32_t, std::string>;
using StoredValues = std::map<std::string, StoredValue>;  // sorted, so listings repeat

class SaveStore {
 public:
  virtual ~SaveStore() = default;
  virtual int32_t getInt(const std::string& key) const = 0;  // 0 for a key never written
  virtual void setInt(const std::string& key, int32_t value) = 0;
  virtual std::string getString(const std::string& key) const = 0;  // "" for a key never written
  virtual void setString(const std::string& key, const std::string& value) = 0;
  // Engine only, not for game scripts: make this frame's writes durable as one transaction.
  // Called at the end of every frame, before a scene change and at quit. No-op in memory.
  virtual void commit() {}
  // Engine only: folds the committed frames into the file, fully synced. Writes of the frame in
  // progress stay queued for its commit, so this may be called at any point of a frame (scene
  // changes, a mission's end, going to the background). No-op in memory.
  virtual void checkpoint() {}
  // What the player should be told about this store, "" when nothing: that progress will not be
  // saved, or that a damaged save file was set aside. The window shows it; it is logged as well.
  virtual std::string notice() const { return {}; }
  // True while this session's writes do not reach the file: from the start (a full disk, a
  // store open in another copy, one that cannot be written) or since a commit failed, until one
  // works again. The window shows the notice for as long as this holds.
  virtual bool unsaved() const { return false; }
  // Every stored key and its value.
  virtual StoredValues values() const = 0;
  // How many writes the store has taken, for readers that keep what they read: while it stays
  // the same nothing was written. Nothing when the store does not count (read again each time).
  virtual std::optional<uint64_t> writes() const { return std::nullopt; }
};

// What the window shows of a store's notice: a new notice for its first seconds, and one that
// says this session's progress is not being saved for as long as that holds (SaveStore::unsaved),
// however long the game has run.
class StoreNoticeShown {
 public:
  static constexpr double kPassingSeconds = 12;
  // The text to show at `now` (seconds on any steady clock), "" for none.
  std::string at(const SaveStore& store, double now);

 private:
  std::string notice_;
  double since_ = 0;
  bool started_ = false;
};

// What a store file holds, read without writing to it or making anything beside it: for an
// export, which must never change the store.
struct StoreReading {
  enum class Outcome {
    kRead,        // every value
    kDamaged,     // what could still be read of a damaged store; `lost` says what was not
    kUnreadable,  // nothing: not a store, or it cannot be read; `reason` says why
  };
  Outcome outcome = Outcome::kUnreadable;
  StoredValues values;
  std::string reason;
  std::string lost;  // "3 lost" or "an unknown number lost"
};
StoreReading readStoreFile(const std::string& path);

// Lives only as long as the object: for tests, and the engine's store when none is given.
class MemoryStore final : public SaveStore {
 public:
  int32_t getInt(const std::string& key) const override;
  void setInt(const std::string& key, int32_t value) override;
  std::string getString(const std::string& key) const override;
  void setString(const std::string& key, const std::string& value) override;
  StoredValues values() const override;
  std::optional<uint64_t> writes() const override { return writes_; }

 private:
  std::unordered_map<std::string, StoredValue> values_;
  uint64_t writes_ = 0;
};

// A store file on disk. Reads come from memory; each commit() writes the frame's writes to the
// file in one transaction, so a killed game keeps either all of a frame's writes or none.
class SqliteStore final : public SaveStore {
 public:
  // Opens (creating if needed) the store file. A file that cannot be read as a store is renamed
  // aside ("<path>.corrupt-<n>", never overwriting an older one), with a log line naming both
  // paths, and a fresh store starts at <path> with every value that could still be read from
  // it. A store that can be read but not written (permissions, a full disk, a failing disk) is
  // played with and never moved. Never returns null: when no file can be used, the store keeps
  // this session's values in memory and says so in the log and in notice(). A path that is not
  // a regular file (a device, a folder) is refused without touching it.
  //
  // One copy of the game writes a store at a time: the first to open it holds a lock on
  // "<path>.lock" until it closes; another copy reads the store and saves nothing. A journal
  // beside the file that belongs to another file (a backup copied over the store after a
  // crash) is moved aside to "<path>.stale-<n>-wal", never replayed into it.
  static std::unique_ptr<SqliteStore> open(const std::string& path, LogFn log);

  ~SqliteStore() override;  // commits what is pending
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  int32_t getInt(const std::string& key) const override;
  void setInt(const std::string& key, int32_t value) override;
  std::string getString(const std::string& key) const override;
  void setString(const std::string& key, const std::string& value) override;
  void commit() override;
  void checkpoint() override;
  std::string notice() const override { return notice_; }
  bool unsaved() const override;
  StoredValues values() const override { return cache_.values(); }
  std::optional<uint64_t> writes() const override { return writes_; }

  // False when this session's writes do not reach a file.
  bool saving() const { return conn_ != nullptr; }
  // Replaces every stored value by `values` in one transaction, after the pending writes. False,
  // with the reason and the store unchanged, when it could not be written.
  bool replaceAll(const StoredValues& values, std::string& error);
  // Writes a consistent copy of the committed store to `target`, which must not exist yet. The
  // copy is a file of its own, with an identity of its own.
  bool copyTo(const std::string& target, std::string& error);

 private:
  SqliteStore(std::string path, LogFn log);
  void log(const std::string& line) const;
  void tell(const std::string& line, std::string notice);  // the log and the player
  void put(const std::string& key, const StoredValue& value);
  enum class ReadOnlyBecause { kAnotherCopy, kNotWritable, kFault };
  void readOnly(ReadOnlyBecause because, const std::string& reason, const std::string& notice);

  std::string path_;
  LogFn log_;
  std::unique_ptr<save_detail::Connection> conn_;  // null when the session is memory-only
  MemoryStore cache_;
  uint64_t writes_ = 0;  // its own: the cache is replaced whole by replaceAll
  std::unordered_map<std::string, StoredValue> pending_;  // since commit
  int failedCommits_ = 0;          // in a row, so a full disk logs once rather than every frame
  bool checkpointFailed_ = false;  // logged once until one works again
  bool touchNext_ = true;          // the next commit writes the file's identity into the journal
  int lockFd_ = -1;                // the writer's lock, held while the store is open
  std::string notice_;
  std::string openNotice_;  // the notice from before commits began to fail
};

// What a path that is not a regular file is, for messages: "a folder", "a pipe"…
std::string kindOfFile(const std::filesystem::file_status& status);

}  // namespace engine
