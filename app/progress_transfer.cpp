/*
 * Moves the player's stored values between the store and a progress file, each way in one run that
 * ends in an exit code. An export settles where it may write, reads and formats the values, and
 * renames a finished file into place. An import reads and parses the whole file before it opens
 * the store, then copies the old store aside and replaces its values. The helpers report failure
 * as false with a reason, which each run's refuse lambda turns into a line on err and exit code 1.
 */
#include "app/progress_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Appends to text and measures the limit on it, so the caller has to pass it empty. The status
// follows symbolic links, so a link to a regular file is accepted.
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
    // Only badbit throws. Reaching the end sets failbit and eofbit, which is the normal way out of
    // the loop.
    in.exceptions(std::ios::badbit);
    in.open(file, std::ios::binary);
    if (!in.is_open()) {
      why = "it cannot be read";
      return false;
    }
    char buf[64 * 1024];
    while (in && text.size() <= kProgressMaxFileBytes) {
      in.read(buf, sizeof buf);
      // The last piece may be short, and gcount tells how much of buf is fresh: 100000 bytes
      // arrive as 65536 and then 34464. Once text passes the limit the loop stops, at most one
      // piece beyond it.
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

// Counts up from 1 until a name is free: with numbers 1 and 2 taken it returns the name ending in
// 3. The link itself is looked at, so a dangling link counts as taken.
std::string freeName(const std::string& base) {
  std::error_code ec;
  for (int n = 1;; ++n) {
    std::string candidate = base + std::to_string(n);
    if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
  }
}

}  // namespace

namespace {

// Where an export may write: `file`, or what the symbolic link `file` names (the link stays a
// link). Never the store, its journal or its lock, and never over anything but a regular file.
bool exportTarget(const std::string& storePath, const std::string& file, std::string& target,
                  std::string& why) {
  std::error_code ec;
  target = file;
  // The rename in writeWhole would replace the link itself, so the link is resolved first.
  // canonical needs an existing file, hence the refusal of a dangling link.
  if (fs::is_symlink(fs::symlink_status(file, ec))) {
    const fs::path named = fs::canonical(file, ec);
    if (ec) {
      why = "it is a symbolic link to nothing";
      return false;
    }
    target = named.string();
  }
  const fs::file_status status = fs::status(target, ec);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    why = "it is " + engine::kindOfFile(status) + ", not a regular file";
    return false;
  }
  const fs::path where = fs::weakly_canonical(target, ec);
  for (const char* suffix : {"", "-wal", "-shm", "-journal", ".lock"}) {
    const std::string own = storePath + suffix;
    std::error_code same;
    // Two tests are needed. equivalent compares the files themselves and so finds a hard link to
    // the store under another name; the path comparison below also finds a name such as the "-wal"
    // file while no such file exists.
    const bool sameFile = fs::exists(status) && fs::exists(fs::symlink_status(own, same)) &&
                          fs::equivalent(target, own, same) && !same;
    std::error_code canon;
    const fs::path ownWhere = fs::weakly_canonical(own, canon);
    if (sameFile || (!ec && !canon && where == ownWhere)) {
      why = *suffix ? "it is the store's own " + std::string(suffix + 1) + " file " + own
                    : "it is the store itself";
      return false;
    }
  }
  return true;
}

// Writes `text` beside `target` and renames it over, so that an old file is never left half
// replaced. The name beside it is made fresh (never followed, never shared).
bool writeWhole(const std::string& target, const std::string& text, std::string& why) {
  std::string partial = target + ".partial-XXXXXX";
  // mkstemp fills in the X's in partial and creates the file for its owner alone, so the mode is
  // widened below. Lying in the target's own folder keeps the rename within one file system.
  const int fd = mkstemp(partial.data());
  if (fd < 0) {
    why = std::string("it cannot be written (") + std::strerror(errno) + ")";
    return false;
  }
  bool ok = fchmod(fd, 0644) == 0;
  // write may take fewer bytes than asked, so the loop goes on from done. An interrupted call is
  // tried again, and a result of 0 counts as a failure instead of looping for ever.
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // The contents must reach the disk before the rename, or a power cut could leave the target's
  // name on an incomplete file.
  ok = ok && fsync(fd) == 0;
  // Saved because close and unlink may overwrite errno. The message uses this value for a failed
  // write or sync, and the fresh errno for a failed rename.
  const int error = errno;
  ok = ::close(fd) == 0 && ok;
  if (ok && std::rename(partial.c_str(), target.c_str()) == 0) {
    const std::string folder = fs::path(target).parent_path().string();
    // Syncing the folder makes the rename itself outlast a power cut. A bare file name has no
    // parent path, so "." is opened instead. A failure here is not reported, as the file is
    // already in place.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
      fsync(dir);
      ::close(dir);
    }
    return true;
  }
  why = std::string("it cannot be written (") + std::strerror(ok ? errno : error) + ")";
  ::unlink(partial.c_str());
  return false;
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
  std::string target, why;
  if (!exportTarget(storePath, file, target, why)) return refuse(why);
  // Read as it lies: an export never moves, repairs or writes the store, whatever state it is in.
  const engine::StoreReading store = engine::readStoreFile(storePath);
  if (store.outcome == engine::StoreReading::Outcome::kUnreadable)
    return refuse("the store is damaged or cannot be read (" + store.reason + ")");
  const bool damaged = store.outcome == engine::StoreReading::Outcome::kDamaged;
  if (damaged && store.values.empty())
    return refuse("the store is damaged (" + store.reason + ") and no value could be read; " +
                  store.lost);
  std::string text;
  // Formatting comes before writing, so values beyond the limits leave an existing export file
  // untouched.
  if (!formatProgress(store.values, text, why)) return refuse(why);
  if (!writeWhole(target, text, why)) return refuse(why);
  if (damaged) {
    // What could be read is kept, and the run still fails: the progress is not all there.
    err << "fps-game: the store " << storePath << " is damaged (" << store.reason
        << "): exported the " << store.values.size() << " values that could still be read to "
        << file << "; " << store.lost << '\n';
    return 1;
  }
  out << "exported " << store.values.size() << " values to " << file << '\n';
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
  // Asked before openStore, because afterwards a store that opening had created could not be told
  // from one that was there to be copied.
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
