/*
 * Checks links before SDL gets them and passes the sleep setting on only when it changes.
 */
#include "platform/app_services.h"

#include <SDL.h>

#include <cctype>

namespace platform {

bool isOpenableUrl(const std::string& url) {
  size_t colon = url.find(':');
  // Something must stand on both sides of the colon, so ":x" and "https:" are both refused.
  if (colon == std::string::npos || colon == 0 || colon + 1 == url.size()) return false;
  for (size_t i = 0; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    bool ok = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
    if (!ok) return false;
  }
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7F) return false;
  std::string scheme = url.substr(0, colon);
  // Schemes ignore case, so "FILE:" has to match "file" below.
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme != "file" && scheme != "javascript" && scheme != "data";
}

void SdlAppServices::openURL(const std::string& url) {
  // The base call comes first, so a refused link is recorded too.
  AppServices::openURL(url);
  if (!isOpenableUrl(url)) {
    if (report_) report_("not opening the link \"" + url + "\": not a web or app link");
    return;
  }
  if (SDL_OpenURL(url.c_str()) != 0 && report_)
    report_("cannot open the link " + url + ": " + SDL_GetError());
}

void SdlAppServices::applySleepTimeout() {
  // applied_ makes the first call act even when sleepTimeout equals the initial appliedValue_ of
  // 0.
  if (applied_ && appliedValue_ == sleepTimeout) return;
  applied_ = true;
  appliedValue_ = sleepTimeout;
  if (sleepTimeout == -1)
    SDL_DisableScreenSaver();
  else
    SDL_EnableScreenSaver();
}

}  // namespace platform
