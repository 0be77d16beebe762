// Any file given to --replay is read whole or refused with a reason; a recording that was read
// writes back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  app::Recording r;
  std::string why;
  if (!app::parseRecording(text, r, why)) {
    if (why.empty()) {
      std::fprintf(stderr, "refused without a reason\n");
      __builtin_trap();
    }
    return 0;
  }
  const std::string again = app::formatRecording(r);
  app::Recording back;
  if (!app::parseRecording(again, back, why) || app::formatRecording(back) != again) {
    std::fprintf(stderr, "a recording that was read does not write back the same: %s\n",
                 why.c_str());
    __builtin_trap();
  }
  return 0;
}
