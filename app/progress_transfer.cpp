#include "app/progress_transfer.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <system_error>

#include "app/progress_file.h"
#include "engine/save_store.h"

namespace app {

namespace {

namespace fs = std::filesystem;

std::unique_ptr<engine::SqliteStore> openStore(const std::string& path, std::ostream& err) {
  return engine::SqliteStore::open(
      path, [&err](const std::string& line) { err << "fps-game: " << line << '\n'; });
}

bool readProgressFile(const std::string& file, std::string& text, std::string& why) {
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (!fs::exists(status)) {
    why = "there is no such file";
    return false;
  }
  if (!fs::is_regular_file(status)) {
    why = "it is not a regular file";
    return false;
  }
  if (const std::uintmax_t size = fs::file_size(file, ec); !ec && size > kProgressMaxFileBytes) {
    why = "it is " + std::to_string(size) + " bytes (at most " +
          std::to_string(kProgressMaxFileBytes) + ")";
    return false;
  }
  // Read in pieces up to one past the limit: a file of the system (/proc) tells no size, and a
  // read that fails part way must not end the program.
  try {
    std::ifstream in;
    in.exceptions(std::ios::badbit);
    in.open(file, std::ios::binary);
    if (!in.is_open()) {
      why = "it cannot be read";
      return false;
    }
    char buf[64 * 1024];
    while (in && text.size() <= kProgressMaxFileBytes) {
      in.read(buf, sizeof buf);
      text.append(buf, static_cast<size_t>(in.gcount()));
    }
  } catch (const std::exception&) {
    why = "it cannot be read";
    return false;
  }
  if (text.size() > kProgressMaxFileBytes) {
    why = "it is more than " + std::to_string(kProgressMaxFileBytes) + " bytes (at most " +
          std::to_string(kProgressMaxFileBytes) + ")";
    return false;
  }
  return true;
}

std::string freeName(const std::string& base) {
  std::error_code ec;
  for (int n = 1;; ++n) {
    std::string candidate = base + std::to_string(n);
    if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
  }
}

}  // namespace

int exportProgress(const std::string& storePath, const std::string& file, std::ostream& out,
                   std::ostream& err) {
  auto refuse = [&](const std::string& why) {
    err << "fps-game: cannot export the progress of " << storePath << " to " << file << ": " << why
        << '\n';
    return 1;
  };
  std::error_code ec;
  if (storePath == ":memory:") return refuse("an in-memory store holds no progress");
  if (!fs::exists(fs::symlink_status(storePath, ec))) return refuse("there is no store there");
  if (!fs::is_regular_file(storePath, ec)) return refuse("it is not a store file");
  // A store that cannot be written can still be exported; what is wrong with it is said.
  auto store = openStore(storePath, err);
  if (!store->notice().empty()) err << "fps-game: " << store->notice() << '\n';
  std::string text, why;
  if (!formatProgress(store->values(), text, why)) return refuse(why);
  if (fs::is_directory(file, ec)) return refuse("it is a folder");
  // Written beside it and renamed over it, so an old file is never left half replaced.
  const std::string partial = file + ".partial";
  {
    std::ofstream f(partial, std::ios::binary | std::ios::trunc);
    if (!(f << text) || !f.flush()) {
      f.close();
      fs::remove(partial, ec);
      return refuse("it cannot be written");
    }
  }
  fs::rename(partial, file, ec);
  if (ec) {
    fs::remove(partial, ec);
    return refuse("it cannot be written");
  }
  out << "exported " << store->values().size() << " values to " << file << '\n';
  return 0;
}

int importProgress(const std::string& storePath, const std::string& file, std::ostream& out,
                   std::ostream& err) {
  auto refuse = [&](const std::string& why) {
    err << "fps-game: cannot import " << file << " into " << storePath << ": " << why
        << "; nothing was changed\n";
    return 1;
  };
  if (storePath == ":memory:") return refuse("an in-memory store keeps nothing");
  std::string text, why;
  if (!readProgressFile(file, text, why)) return refuse(why);
  engine::StoredValues values;
  if (!parseProgress(text, values, why)) return refuse(why);

  std::error_code ec;
  const bool hadStore = fs::exists(fs::symlink_status(storePath, ec));
  auto store = openStore(storePath, err);
  if (!store->saving()) return refuse(store->notice());
  std::string backup;
  if (hadStore) {
    backup = freeName(storePath + ".before-import-");
    if (!store->copyTo(backup, why)) return refuse("keeping a copy of the store: " + why);
  }
  if (!store->replaceAll(values, why)) {
    if (!backup.empty()) fs::remove(backup, ec);
    return refuse(why);
  }
  out << "imported " << values.size() << " values from " << file;
  if (!backup.empty()) out << "; the store as it was is kept as " << backup;
  out << '\n';
  return 0;
}

}  // namespace app
