// The application services on SDL: links open in the system's browser or store app, and the
// screen stays on while the game asks for it.
#pragma once

#include <functional>
#include <string>

#include "engine/services.h"

namespace platform {

// Whether a link may be handed to the system: a scheme ("https:", "mailto:", "market:", ...),
// no spaces or control characters, and nothing that opens local files or runs script.
bool isOpenableUrl(const std::string& url);

class SdlAppServices final : public engine::AppServices {
 public:
  // Problems (a refused or failed link) are told here, one line each.
  explicit SdlAppServices(std::function<void(const std::string&)> report)
      : report_(std::move(report)) {}

  // Records the link as every AppServices does, then asks SDL to open it (never through a shell).
  void openURL(const std::string& url) override;
  // Applies sleepTimeout when it changed since the last call: -1 keeps the screen on, anything
  // else leaves it to the system. Called once a frame.
  void applySleepTimeout();
  // Records the pulse as every AppServices does, then hands it here to be played.
  void vibrate(const engine::HapticPulse& pulse) override {
    AppServices::vibrate(pulse);
    if (onVibrate) onVibrate(pulse);
  }
  std::function<void(const engine::HapticPulse&)> onVibrate;

 private:
  std::function<void(const std::string&)> report_;
  bool applied_ = false;
  int appliedValue_ = 0;
};

}  // namespace platform
