// The game's persistent key–value store: 32-bit integers and texts under case-sensitive keys.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>

namespace engine {

namespace save_detail {
struct Connection;  // the open file and its prepared statements
}

using LogFn = std::function<void(const std::string&)>;  // developer log line sink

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
};

// Lives only as long as the object: for tests, and the engine's store when none is given.
class MemoryStore final : public SaveStore {
 public:
  int32_t getInt(const std::string& key) const override;
  void setInt(const std::string& key, int32_t value) override;
  std::string getString(const std::string& key) const override;
  void setString(const std::string& key, const std::string& value) override;

 private:
  std::unordered_map<std::string, std::variant<int32_t, std::string>> values_;
};

// A store file on disk. Reads come from memory; each commit() writes the frame's writes to the
// file in one transaction, so a killed game keeps either all of a frame's writes or none.
class SqliteStore final : public SaveStore {
 public:
  // Opens (creating if needed) the store file. A file that cannot be opened or read as a
  // store is renamed aside ("<path>.corrupt-<n>", never overwriting an older one), with a
  // log line naming both paths, and a fresh store starts at <path>. Never returns null: when
  // no file can be used, the store keeps this session's values in memory and says so in the log.
  static std::unique_ptr<SqliteStore> open(const std::string& path, LogFn log);

  ~SqliteStore() override;  // commits what is pending
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  int32_t getInt(const std::string& key) const override;
  void setInt(const std::string& key, int32_t value) override;
  std::string getString(const std::string& key) const override;
  void setString(const std::string& key, const std::string& value) override;
  void commit() override;

 private:
  SqliteStore(std::string path, LogFn log);
  void log(const std::string& line) const;

  std::string path_;
  LogFn log_;
  std::unique_ptr<save_detail::Connection> conn_;  // null when the session is memory-only
  MemoryStore cache_;
  std::unordered_map<std::string, std::variant<int32_t, std::string>> pending_;  // since commit
  int failedCommits_ = 0;  // in a row, so a full disk logs once rather than every frame
};

}  // namespace engine
