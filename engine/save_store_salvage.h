// Reading what is left of a damaged store file, for the fresh store that replaces it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/save_store.h"

namespace engine::save_detail {

constexpr int kKindInt = 1;
constexpr int kKindText = 2;

// A stored integer out of the 32-bit range (a hand-edited file) reads clamped, never wrapped.
int32_t clampToInt32(int64_t value);

// A URI naming the file with `query` ("immutable=1"), every character of its path escaped that
// could be read as part of the URI. For SQLite opened with SQLITE_OPEN_URI.
std::string fileUri(const std::string& path, const std::string& query);

struct Salvage {
  StoredValues values;  // every value that could still be read
  int lostValues = 0;   // entries found in the file that could not be read
  // Pages of the value table so damaged that nothing tells how many entries they held.
  int unreadablePages = 0;
};

// How many values were lost, as far as that can be known: "3 lost", or "an unknown number lost"
// when pages of the value table could not be read at all.
std::string lostText(const Salvage& salvage);

// Never writes to the file or beside it. First through SQLite (which sees the journal too),
// reading the value table from both ends up to the damage; then page by page through the file
// itself, for values that lie beyond damaged pages.
Salvage salvage(const std::string& path);

}  // namespace engine::save_detail
