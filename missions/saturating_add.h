// Counters and cash are 32-bit values; a corrupt or hand-edited store must not make a sum
// overflow, so it sticks at the limits.
#pragma once

#include <cstdint>
#include <limits>

namespace missions {

inline int32_t saturatingAdd(int32_t a, int32_t b) {
  const int64_t sum = int64_t{a} + int64_t{b};
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

}  // namespace missions
