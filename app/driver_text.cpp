/*
 * Cuts the driver's text into words and numbers and turns values back into text, keeping no state
 * between calls. Both number parsers trim first, then demand that everything left is consumed. The
 * views from trim and splitWord point into the caller's characters, which must outlive them.
 */
#include "app/driver_text.h"

#include <charconv>
#include <cmath>

namespace app {

std::string formatFloat(float value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return "nan";
  std::string out(buf, end);
  // Negative zero comes out of to_chars as "-0"; both zeros get one spelling.
  return out == "-0" ? "0" : out;
}

std::string_view trim(std::string_view text) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = text.find_last_not_of(" \t");
  return text.substr(b, e - b + 1);
}

std::optional<int32_t> parseInt32(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  int32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops quietly at the first character it cannot use: "12x" yields 12 with `end` at
  // the x, so `end` must be checked too.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> parseNumber(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                   std::chars_format::fixed | std::chars_format::scientific);
  // from_chars accepts "inf" and "nan" without an error, hence the finite test.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

Split splitWord(std::string_view text) {
  size_t blank = text.find_first_of(" \t");
  if (blank == std::string_view::npos) return {text, {}, false};
  // "a " gives an empty rest with hasRest true, unlike "a"; "a  b" keeps the second blank in " b".
  return {text.substr(0, blank), text.substr(blank + 1), true};
}

std::string oneLine(std::string text) {
  if (text.find_first_of("\r\n") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

std::string join(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace app
