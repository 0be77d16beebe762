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

struct Salvage {
  StoredValues values;  // every value that could still be read
  int lostValues = 0;   // entries found in the file that could not be read
  int unreadablePages =
      0;  // pages of the value table so damaged that their entries can't be counted
  int lostOnUnreadablePages = 0;  // estimated from the pages that could be read
};

// Never writes to the file. First through SQLite (which sees the journal too), reading the value
// table from both ends up to the damage; then page by page through the file itself, for values
// that lie beyond damaged pages.
Salvage salvage(const std::string& path);

}  // namespace engine::save_detail
