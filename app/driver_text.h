// Parsing and printing for the driver's line protocol: numbers written the same way on every run,
// and strict parsing so that a typo is an error rather than a silent 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The shortest decimal that reads back as the same float: 90, 0.2, -1.5, 1e+20, nan, inf.
std::string formatFloat(float value);

// The whole text as a 32-bit integer (optional '-', digits, surrounding blanks allowed);
// nothing for anything else or a value outside int32.
std::optional<int32_t> parseInt32(std::string_view text);
// The whole text as a finite decimal number; nothing otherwise.
std::optional<double> parseNumber(std::string_view text);

// Without spaces and tabs at either end.
std::string_view trim(std::string_view text);

// The first word (up to a space or tab) and what follows the one blank after it, kept exactly.
struct Split {
  std::string_view word;
  std::string_view rest;
  bool hasRest = false;  // a blank followed the word
};
Split splitWord(std::string_view text);

// A result is always one line: line breaks inside a value are written as \n and \r.
std::string oneLine(std::string text);

std::string join(const std::vector<std::string>& parts, const std::string& separator);

}  // namespace app
