/*
 * Checks application identifiers and supplies the developer page's link.
 */
#include "frontend/store_links.h"

#ifndef FPS_DEVELOPER_PAGE
// Used when the build defines no page.
#define FPS_DEVELOPER_PAGE "https://play.google.com/store/apps/dev?id=0"
#endif

namespace frontend {

// The ranges are spelled out, so the locale has no say: "a_b.c1" passes, "a b" fails.
bool isValidApplicationIdentifier(const std::string& id) {
  if (id.empty()) return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

const char* developerPage() {
  return FPS_DEVELOPER_PAGE;
}

}  // namespace frontend
