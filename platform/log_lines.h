// Standard error on a phone goes nowhere: the game's messages (a refused scene file, a missing
// asset, a store that will not be saved) are sent line by line to the system log instead, where
// `adb logcat` shows them.
#pragma once

#include <functional>
#include <streambuf>
#include <string>

namespace platform {

// A stream buffer that hands every whole line (without its line break) to `sink`; what is left
// without a line break goes at the next flush or when the buffer is destroyed.
class LineSinkBuf : public std::streambuf {
 public:
  explicit LineSinkBuf(std::function<void(const std::string&)> sink) : sink_(std::move(sink)) {}
  ~LineSinkBuf() override { flushLine(); }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  void flushLine();
  std::function<void(const std::string&)> sink_;
  std::string line_;
};

// On Android, std::cerr from here on writes to the system log (SDL_Log); elsewhere nothing changes.
void sendStandardErrorToSystemLog();

}  // namespace platform
