// Cash and counters are 32-bit values in the store; a sum held at the ends of the range instead
// of wrapping, so that a corrupt or hand-edited store cannot overflow it.
#pragma once

#include <cstdint>
#include <limits>

namespace missions {

inline int32_t saturatingAdd(int32_t a, int32_t b) {
  const int64_t s = int64_t{a} + int64_t{b};
  if (s > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (s < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(s);
}

}  // namespace missions
