// The wording of the scene-file loader's refusals.
#include <algorithm>
#include <cctype>

#include "engine/scene_file_internal.h"

namespace engine::scene_file {

// Throws a Refusal, so callers treat the call as the end of their path: code after it may rely on
// the checked condition.
void refuse(const Where& where, std::string what) {
  throw Refusal{where, std::move(what)};
}

// The dots count towards max, so a cut string is exactly max long: with max 40, a 50-character
// text keeps 37 characters and gains "...". max must be at least 3, or the subtraction wraps.
std::string shorten(const std::string& s, size_t max) {
  return s.size() <= max ? s : s.substr(0, max - 3) + "...";
}

std::string formatRefusal(const std::string& fileName, const Refusal& r) {
  std::string s = fileName;
  // Only the first part present follows the file name with a colon; later ones follow a comma, as
  // in: level.json: object "A/B", component Door, field "speed": reason.
  const char* sep = ": ";
  if (!r.where.object.empty()) {
    s += sep + std::string("object \"") + shorten(r.where.object, 200) + "\"";
    sep = ", ";
  }
  if (!r.where.sprite.empty()) {
    s += sep + std::string("sprite \"") + shorten(r.where.sprite) + "\"";
    sep = ", ";
  }
  if (!r.where.component.empty()) {
    s += sep + std::string("component ") + shorten(r.where.component);
    sep = ", ";
  }
  if (!r.where.field.empty()) s += sep + std::string("field \"") + shorten(r.where.field) + "\"";
  return s + ": " + r.what;
}

std::string JsonRef::numberText() const {
  if (isFloat()) return json(number()).dump();
  // Asked before the signed case, because an unsigned value can be above what int64 holds.
  if (isUnsigned()) return std::to_string(uint64());
  return std::to_string(int64());
}

std::string describe(JsonRef v) {
  if (v.isNull()) return "null";
  if (v.isBool()) return v.boolean() ? "true" : "false";
  if (v.isInteger()) return "the integer " + v.numberText();
  if (v.isFloat()) return "the number " + v.numberText();
  if (v.isString()) return "text \"" + shorten(std::string(v.text()), 40) + "\"";
  if (v.isArray()) {
    const size_t n = v.size();
    if (n == 0) return "an empty array";
    return "an array of " + std::to_string(n) + (n == 1 ? " value" : " values");
  }
  if (v.isObject()) return "an object";
  return "nothing";
}

namespace {
// Edits between two names, a swap of neighbours counting as one ("Lable" is one from "Label").
size_t editDistance(const std::string& a, const std::string& b) {
  auto same = [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  };
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
      // The swap costs one step from the state before both letters. Comparison ignores case
      // throughout, so "Tag" is at distance 0 from "tag".
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}
}  // namespace

std::string closest(const std::string& name, const std::vector<std::string>& candidates) {
  if (name.size() > 200) return {};  // no typo hunt in long junk
  std::string best;
  size_t bestDistance = 0;
  for (const std::string& c : candidates) {
    if (c.size() > 200) continue;
    size_t d = editDistance(name, c);
    // Strictly less, so on a tie the earlier candidate stays.
    if (best.empty() || d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  // One edit is allowed per three letters, held between 1 and 3: "positon" has 7 letters, so 2 are
  // allowed, and "position" at distance 1 is offered.
  size_t allowed = std::max<size_t>(1, std::min<size_t>(3, name.size() / 3));
  return !best.empty() && bestDistance <= allowed ? best : std::string();
}

std::string didYouMean(const std::string& name, const std::vector<std::string>& candidates) {
  std::string c = closest(name, candidates);
  return c.empty() ? std::string() : " (did you mean \"" + shorten(c) + "\"?)";
}

}  // namespace engine::scene_file
