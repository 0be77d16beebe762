#include "engine/save_store_salvage.h"

#include <sqlite3.h>

#include <cctype>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace engine::save_detail {

namespace {

// ---------------------------------------------------------------------------------------------
// Through SQLite

struct Db {
  ~Db() { sqlite3_close_v2(db); }
  sqlite3* db = nullptr;
};

std::string text(sqlite3_stmt* stmt, int col) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
  return t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(stmt, col))) : std::string();
}

// Reads rows in key order until the end or the first damaged page.
void scan(sqlite3* db, const char* sql, StoredValues& out) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return;
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  while (sqlite3_step(raw) == SQLITE_ROW) {
    const int kind = sqlite3_column_int(raw, 1);
    if (kind == kKindInt)
      out.emplace(text(raw, 0), clampToInt32(sqlite3_column_int64(raw, 2)));
    else if (kind == kKindText)
      out.emplace(text(raw, 0), text(raw, 3));
  }
}

void scanThroughSqlite(const std::string& path, StoredValues& out) {
  Db db;
  // With a journal, SQLite reads it too (and keeps its index beside it, as the game would); with
  // none, the file is read as it lies and nothing is made beside it.
  std::error_code ec;
  const bool journal = std::filesystem::file_size(path + "-wal", ec) > 0 && !ec;
  const std::string name = journal ? path : fileUri(path, "immutable=1");
  if (sqlite3_open_v2(name.c_str(), &db.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
      SQLITE_OK)
    return;
  sqlite3_db_config(db.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  scan(db.db, "SELECT key, kind, int_value, text_value FROM save_values ORDER BY key", out);
  scan(db.db, "SELECT key, kind, int_value, text_value FROM save_values ORDER BY key DESC", out);
}

// ---------------------------------------------------------------------------------------------
// Page by page: the value table is the file's only index b-tree (WITHOUT ROWID), and in an index
// b-tree every cell, interior or leaf, holds one whole row.

constexpr uint8_t kIndexInterior = 0x02;
constexpr uint8_t kIndexLeaf = 0x0a;
constexpr uint8_t kTableInterior = 0x05;  // the schema's pages
constexpr uint8_t kTableLeaf = 0x0d;
constexpr size_t kLargestFile = size_t{256} << 20;  // a save file is far smaller

class File {
 public:
  explicit File(std::string bytes) : bytes_(std::move(bytes)) {}
  size_t size() const { return bytes_.size(); }
  uint8_t byte(size_t at) const {
    return at < bytes_.size() ? static_cast<uint8_t>(bytes_[at]) : 0;
  }
  uint32_t be(size_t at, int n) const {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | byte(at + static_cast<size_t>(i));
    return v;
  }
  std::string_view view(size_t at, size_t n) const {
    if (at > bytes_.size()) return {};
    return std::string_view(bytes_).substr(at, n);
  }

 private:
  std::string bytes_;
};

// A SQLite varint at `at` within [at, end); nothing when it runs past the end.
std::optional<uint64_t> varint(std::string_view bytes, size_t& at) {
  uint64_t v = 0;
  for (int i = 0; i < 9; ++i) {
    if (at >= bytes.size()) return std::nullopt;
    const auto b = static_cast<uint8_t>(bytes[at++]);
    if (i == 8) return (v << 8) | b;
    v = (v << 7) | (b & 0x7f);
    if (!(b & 0x80)) return v;
  }
  return v;
}

struct Layout {
  size_t pageSize = 0;
  size_t usable = 0;
  size_t pages = 0;
};

std::optional<Layout> layoutOf(const File& f) {
  if (f.size() < 100 || f.view(0, 16) != std::string_view("SQLite format 3\0", 16)) return {};
  Layout l;
  l.pageSize = f.be(16, 2) == 1 ? 65536 : f.be(16, 2);
  if (l.pageSize < 512 || (l.pageSize & (l.pageSize - 1)) != 0) return {};
  const size_t reserved = f.byte(20);
  if (reserved >= l.pageSize - 480) return {};
  l.usable = l.pageSize - reserved;
  l.pages = f.size() / l.pageSize;
  return l;
}

// Pages on the free list hold stale rows; they are left out.
std::set<size_t> freePages(const File& f, const Layout& l) {
  std::set<size_t> free;
  size_t trunk = f.be(32, 4);
  for (size_t guard = 0; trunk >= 1 && trunk <= l.pages && guard < l.pages; ++guard) {
    if (!free.insert(trunk).second) break;  // a loop in a damaged list
    const size_t base = (trunk - 1) * l.pageSize;
    const size_t n = f.be(base + 4, 4);
    for (size_t i = 0; i < n && 8 + 4 * i + 4 <= l.usable; ++i)
      free.insert(f.be(base + 8 + 4 * i, 4));
    trunk = f.be(base, 4);
  }
  return free;
}

// The payload of a cell: its local part, then the overflow chain. Nothing when the chain is
// broken.
std::optional<std::string> payload(const File& f, const Layout& l, size_t cell, size_t pageEnd,
                                   std::set<size_t>& overflowPages) {
  std::string_view page = f.view(0, pageEnd);
  size_t at = cell;
  std::optional<uint64_t> total = varint(page, at);
  if (!total || *total > kLargestFile) return std::nullopt;
  const size_t p = static_cast<size_t>(*total);
  const size_t u = l.usable;
  const size_t x = ((u - 12) * 64 / 255) - 23;
  const size_t m = ((u - 12) * 32 / 255) - 23;
  size_t local = p;
  if (p > x) {
    const size_t k = m + ((p - m) % (u - 4));
    local = k <= x ? k : m;
  }
  if (at + local > pageEnd) return std::nullopt;
  std::string out(f.view(at, local));
  size_t next = local < p ? f.be(at + local, 4) : 0;
  if (local < p && at + local + 4 > pageEnd) return std::nullopt;
  for (size_t guard = 0; out.size() < p; ++guard) {
    if (next < 1 || next > l.pages || guard > l.pages) return std::nullopt;
    overflowPages.insert(next);
    const size_t base = (next - 1) * l.pageSize;
    out.append(f.view(base + 4, std::min(p - out.size(), u - 4)));
    next = f.be(base, 4);
  }
  return out;
}

// One row of the value table: key, kind, int_value, text_value.
std::optional<std::pair<std::string, StoredValue>> decodeRow(std::string_view record) {
  size_t at = 0;
  std::optional<uint64_t> headerSize = varint(record, at);
  if (!headerSize || *headerSize > record.size()) return std::nullopt;
  std::vector<uint64_t> types;
  while (at < *headerSize) {
    std::optional<uint64_t> t = varint(record, at);
    if (!t) return std::nullopt;
    types.push_back(*t);
  }
  if (types.size() != 4 || at != *headerSize) return std::nullopt;
  size_t body = at;
  std::optional<std::string> strings[4];
  std::optional<int64_t> ints[4];
  for (size_t i = 0; i < 4; ++i) {
    const uint64_t t = types[i];
    if (t == 0) continue;  // NULL
    if (t == 8 || t == 9) {
      ints[i] = t == 8 ? 0 : 1;
      continue;
    }
    if (t >= 1 && t <= 6) {
      static constexpr size_t kBytes[] = {0, 1, 2, 3, 4, 6, 8};
      const size_t n = kBytes[t];
      if (body + n > record.size()) return std::nullopt;
      uint64_t v = 0;
      for (size_t b = 0; b < n; ++b) v = (v << 8) | static_cast<uint8_t>(record[body + b]);
      if (n < 8 && (v >> (8 * n - 1)) & 1) v |= ~uint64_t{0} << (8 * n);  // sign-extend
      ints[i] = static_cast<int64_t>(v);
      body += n;
      continue;
    }
    if (t >= 13 && t % 2 == 1) {
      const uint64_t n = (t - 13) / 2;
      if (n > record.size() - body) return std::nullopt;
      strings[i] = std::string(record.substr(body, static_cast<size_t>(n)));
      body += static_cast<size_t>(n);
      continue;
    }
    return std::nullopt;  // a float or a blob: not one of our rows
  }
  if (!strings[0] || !ints[1]) return std::nullopt;
  if (*ints[1] == kKindInt && ints[2]) return std::make_pair(*strings[0], clampToInt32(*ints[2]));
  if (*ints[1] == kKindText) return std::make_pair(*strings[0], strings[3].value_or(""));
  return std::nullopt;
}

void scanPages(const std::string& path, Salvage& out) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return;
  const std::streamoff size = in.tellg();
  if (size <= 0 || static_cast<uint64_t>(size) > kLargestFile) return;
  std::string bytes(static_cast<size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) return;
  const File f(std::move(bytes));
  const std::optional<Layout> l = layoutOf(f);
  if (!l) return;
  const std::set<size_t> free = freePages(f, *l);
  std::set<size_t> tablePages, overflow, schemaPages;
  for (size_t pageNo = 2; pageNo <= l->pages; ++pageNo) {
    if (free.count(pageNo)) continue;
    const size_t base = (pageNo - 1) * l->pageSize;
    const uint8_t type = f.byte(base);
    if (type == kTableInterior || type == kTableLeaf) schemaPages.insert(pageNo);
    if (type != kIndexInterior && type != kIndexLeaf) continue;
    const size_t header = type == kIndexLeaf ? 8 : 12;
    const size_t cells = f.be(base + 3, 2);
    if (header + 2 * cells > l->usable) continue;  // not a page of ours after all
    tablePages.insert(pageNo);
    for (size_t c = 0; c < cells; ++c) {
      const size_t offset = f.be(base + header + 2 * c, 2);
      const size_t cellMin = header + 2 * cells;
      if (offset < cellMin || offset >= l->usable) {
        ++out.lostValues;
        continue;
      }
      size_t cell = base + offset;
      if (type == kIndexInterior) cell += 4;  // the left child's page number
      std::optional<std::string> record = payload(f, *l, cell, base + l->usable, overflow);
      std::optional<std::pair<std::string, StoredValue>> row;
      if (record) row = decodeRow(*record);
      if (!row) {
        ++out.lostValues;
        continue;
      }
      out.values.emplace(std::move(row->first), std::move(row->second));  // SQLite's read wins
    }
  }
  // A page in use that is none of the known kinds was one of the table's before the damage.
  for (size_t pageNo = 2; pageNo <= l->pages; ++pageNo) {
    if (!free.count(pageNo) && !tablePages.count(pageNo) && !overflow.count(pageNo) &&
        !schemaPages.count(pageNo))
      ++out.unreadablePages;
  }
}

}  // namespace

// A URI for the file with `query`, its path escaped so that no character of it is read as part
// of the URI.
std::string fileUri(const std::string& path, const std::string& query) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) absolute = path;
  for (unsigned char c : absolute.string()) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xf];
    }
  }
  return uri + "?" + query;
}

std::string lostText(const Salvage& salvage) {
  // A page of entries that cannot be read tells nothing of how many it held; the other pages are
  // no guide, since entries differ in size by hundreds of times.
  if (salvage.unreadablePages > 0) return "an unknown number lost";
  return std::to_string(salvage.lostValues) + " lost";
}

Salvage salvage(const std::string& path) {
  Salvage out;
  scanThroughSqlite(path, out.values);
  scanPages(path, out);
  return out;
}

}  // namespace engine::save_detail
