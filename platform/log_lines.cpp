/*
 * Written characters gather in one pending line, and a line break, a flush or destruction hands
 * that line to the sink.
 */
#include "platform/log_lines.h"

#include <SDL.h>

#include <iostream>

namespace platform {

LineSinkBuf::int_type LineSinkBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  char ch = traits_type::to_char_type(c);
  if (ch == '\n')
    flushLine();
  else
    line_ += ch;
  return c;
}

std::streamsize LineSinkBuf::xsputn(const char* s, std::streamsize n) {
  for (std::streamsize i = 0; i < n; ++i) overflow(traits_type::to_int_type(s[i]));
  return n;
}

int LineSinkBuf::sync() {
  flushLine();
  return 0;
}

void LineSinkBuf::flushLine() {
  // Empty lines are dropped, so std::endl, which writes a line break and then flushes, still sends
  // its line only once.
  if (line_.empty()) return;
  sink_(line_);
  line_.clear();
}

void sendStandardErrorToSystemLog() {
#ifdef __ANDROID__
  // Kept for the process's life: std::cerr may be written to until the very end.
  static LineSinkBuf toLog([](const std::string& line) { SDL_Log("%s", line.c_str()); });
  std::cerr.rdbuf(&toLog);
#endif
}

}  // namespace platform
