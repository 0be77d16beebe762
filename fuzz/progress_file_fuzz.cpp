// Any file given to --import-progress is read whole or refused with a reason; what is read
// writes back to a file that reads the same values again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/progress_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  engine::StoredValues values;
  std::string why;
  if (!app::parseProgress(text, values, why)) {
    if (why.empty()) {
      std::fprintf(stderr, "refused without a reason\n");
      __builtin_trap();
    }
    return 0;
  }
  std::string again;
  engine::StoredValues back;
  if (!app::formatProgress(values, again, why) || !app::parseProgress(again, back, why) ||
      back != values) {
    std::fprintf(stderr, "a file that was read does not write back the same: %s\n", why.c_str());
    __builtin_trap();
  }
  return 0;
}
