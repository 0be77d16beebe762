/*
 * Converts stored values to the JSON text of a progress file and back, working on strings in
 * memory. Both directions pass each entry through `acceptable`, so they share the size limits and
 * the kinds of the game's own keys. Keys and texts that are not valid UTF-8 travel as hex under a
 * second field name, which bytesField undoes when reading. A failure returns false with the reason
 * in `why`; parseProgress fills its result only when the whole document has passed.
 */
#include "app/progress_file.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/scene_file.h"
#include "foundation/player_settings.h"

namespace app {

namespace {

using nlohmann::json;

// Decides between plain text and hex on writing, because the JSON library's dump throws on a
// string that is not UTF-8. For C3 A9 the lead byte gives n = 1 and cp = 3, and the next byte
// makes it 0xE9. An empty string is valid.
bool validUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t n = 0;  // continuation bytes
    uint32_t cp = 0;
    if ((c >> 5) == 0x6) {
      n = 1, cp = c & 0x1f;
    } else if ((c >> 4) == 0xe) {
      n = 2, cp = c & 0x0f;
    } else if ((c >> 3) == 0x1e) {
      n = 3, cp = c & 0x07;
    } else {
      // A continuation byte with no lead (0x80 to 0xBF) and bytes from 0xF8 up match none of the
      // patterns.
      return false;
    }
    // i + n is the index of the last continuation byte, so a sequence cut off by the end of the
    // string is refused before it is read.
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 0x2) return false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // kLeast is indexed by the number of continuation bytes: C0 80 decodes to 0, below the 0x80
    // that a two-byte form must reach, so it is refused.
    if (cp < kLeast[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += n + 1;
  }
  return true;
}

std::string toHex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // char may be signed; without the cast a byte such as 0xFF would shift to a negative index.
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 0xf];
  }
  return out;
}

// Takes digits of either case, and an empty string gives empty bytes, not a failure. "c3" becomes
// 12 * 16 + 3 = 195.
std::optional<std::string> fromHex(const std::string& hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

// A key or text in the message, short and printable.
std::string shown(const std::string& s) {
  std::string out;
  for (char c : s.substr(0, 40)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
  return "\"" + out + (s.size() > 40 ? "...\"" : "\"");
}

// Within the limits, and of the game's kind for the game's own keys.
bool acceptable(const std::string& key, const engine::StoredValue& value, std::string& why) {
  // A value of the other kind would read as 0 or empty in the game (cash gone), so it is refused.
  const bool text = std::holds_alternative<std::string>(value);
  // Empty for a key that is not one of the game's own; such a key may hold either kind.
  const std::optional<foundation::KeyKind> kind = foundation::kindOfGameKey(key);
  if (kind && (*kind == foundation::KeyKind::Text) != text) {
    why = "the game's key " + shown(key) + " holds " + (text ? "an integer" : "a text") + ", not " +
          (text ? "a text" : "an integer");
    return false;
  }
  // Sizes are those of the decoded bytes, so a key given as hex is not charged for its doubled
  // length.
  if (key.size() > kProgressMaxKeyBytes) {
    why = "key " + shown(key) + " is " + std::to_string(key.size()) + " bytes long (at most " +
          std::to_string(kProgressMaxKeyBytes) + ")";
    return false;
  }
  if (const std::string* t = std::get_if<std::string>(&value);
      t && t->size() > kProgressMaxTextBytes) {
    why = "the text of key " + shown(key) + " is " + std::to_string(t->size()) +
          " bytes long (at most " + std::to_string(kProgressMaxTextBytes) + ")";
    return false;
  }
  return true;
}

// One side of an entry: "name" as UTF-8 or "nameHex" as bytes; exactly one of them.
bool bytesField(const json& entry, const char* name, std::optional<std::string>& out,
                std::string& why) {
  const std::string hexName = std::string(name) + "Hex";
  const bool plain = entry.contains(name), hex = entry.contains(hexName);
  if (plain && hex) {
    why = std::string("has both \"") + name + "\" and \"" + hexName + "\"";
    return false;
  }
  // Absence is not an error here: `out` stays empty and parseProgress decides whether the field
  // was needed.
  if (!plain && !hex) return true;
  const json& v = entry.at(plain ? std::string(name) : hexName);
  if (!v.is_string()) {
    why = "\"" + (plain ? std::string(name) : hexName) + "\" is not a string";
    return false;
  }
  if (plain) {
    out = v.get<std::string>();
    return true;
  }
  out = fromHex(v.get<std::string>());
  if (!out) why = "\"" + hexName + "\" is not an even number of hex digits";
  return out.has_value();
}

}  // namespace

bool formatProgress(const engine::StoredValues& values, std::string& out, std::string& why) {
  if (values.size() > kProgressMaxValues) {
    why = "the store holds " + std::to_string(values.size()) + " values (at most " +
          std::to_string(kProgressMaxValues) + ")";
    return false;
  }
  json list = json::array();
  for (const auto& [key, value] : values) {
    if (!acceptable(key, value, why)) return false;
    json entry = json::object();
    // Key and text are judged separately, so a plain "key" can stand beside a "textHex".
    if (validUtf8(key))
      entry["key"] = key;
    else
      entry["keyHex"] = toHex(key);
    if (const int32_t* n = std::get_if<int32_t>(&value)) {
      entry["int"] = *n;
    } else {
      const std::string& t = std::get<std::string>(value);
      if (validUtf8(t))
        entry["text"] = t;
      else
        entry["textHex"] = toHex(t);
    }
    list.push_back(std::move(entry));
  }
  // The library reads a list of pairs that each start with a string as an object. Its default
  // object type sorts the names, so "values" is written before "version".
  json doc = {{"format", kProgressFormat}, {"version", kProgressVersion}, {"values", list}};
  out = doc.dump(2) + "\n";
  // Measured with the final newline, the same bytes parseProgress measures, so the writer does not
  // produce a file that the reader finds too long. `out` is already filled when this fails; only a
  // true result makes it usable.
  if (out.size() > kProgressMaxFileBytes) {
    why = "the progress file would be " + std::to_string(out.size()) + " bytes (at most " +
          std::to_string(kProgressMaxFileBytes) + ")";
    return false;
  }
  return true;
}

bool parseProgress(const std::string& text, engine::StoredValues& out, std::string& why) {
  // Comes before parsing, so an oversized text costs no parsing time or memory.
  if (text.size() > kProgressMaxFileBytes) {
    why = "it is " + std::to_string(text.size()) + " bytes (at most " +
          std::to_string(kProgressMaxFileBytes) + ")";
    return false;
  }
  json doc;
  if (!engine::parseStrictJson(text, doc, why)) return false;
  if (!doc.is_object()) {
    why = "it is not a progress file (no JSON object)";
    return false;
  }
  // `contains` goes first because operator[] on a non-const object would insert a null under a
  // missing name.
  if (!doc.contains("format") || doc["format"] != kProgressFormat) {
    why = std::string("it is not a progress file (\"format\" is not \"") + kProgressFormat + "\")";
    return false;
  }
  // The type is tested as well as the value, because the library compares 1.0 and 1 as equal.
  if (!doc.contains("version") || !doc["version"].is_number_integer()) {
    why = "it has no format version";
    return false;
  }
  // Checked before the unknown fields, so a file of another version that has new fields is
  // reported by its version and not by a field name.
  if (doc["version"] != kProgressVersion) {
    why = "it has format version " + doc["version"].dump() + "; this build reads version " +
          std::to_string(kProgressVersion);
    return false;
  }
  for (const auto& [name, v] : doc.items()) {
    if (name != "format" && name != "version" && name != "values") {
      why = "unknown field \"" + name + "\"";
      return false;
    }
  }
  if (!doc.contains("values") || !doc["values"].is_array()) {
    why = "\"values\" is missing or not a list";
    return false;
  }
  const json& list = doc["values"];
  if (list.size() > kProgressMaxValues) {
    why = "it holds " + std::to_string(list.size()) + " values (at most " +
          std::to_string(kProgressMaxValues) + ")";
    return false;
  }
  // Filled apart from `out`, so a bad entry late in the list leaves the caller's values as they
  // were.
  engine::StoredValues values;
  for (size_t i = 0; i < list.size(); ++i) {
    const json& entry = list[i];
    const std::string at = "values[" + std::to_string(i) + "]";
    if (!entry.is_object()) {
      why = at + " is not an object";
      return false;
    }
    for (const auto& [name, v] : entry.items()) {
      if (name != "key" && name != "keyHex" && name != "int" && name != "text" &&
          name != "textHex") {
        why = at + ": unknown field \"" + name + "\"";
        return false;
      }
    }
    std::optional<std::string> key, textValue;
    std::string bad;
    if (!bytesField(entry, "key", key, bad) || !bytesField(entry, "text", textValue, bad)) {
      why = at + " " + bad;
      return false;
    }
    if (!key) {
      why = at + " has no key";
      return false;
    }
    const bool hasInt = entry.contains("int");
    // Equal means wrong: both true is an integer and a text together, both false is no value at
    // all.
    if (hasInt == textValue.has_value()) {
      why = at + " (key " + shown(*key) + ") needs exactly one value, \"int\" or \"text\"";
      return false;
    }
    engine::StoredValue value;
    if (hasInt) {
      const json& n = entry["int"];
      // A float (2.0 or 2.5) is no stored integer; a number outside 32 bits would wrap.
      if (!n.is_number_integer()) {
        why = at + " (key " + shown(*key) + "): \"int\" is not a whole number";
        return false;
      }
      // The parser keeps non-negative integers as unsigned 64-bit, so these are compared unsigned.
      // Read as int64_t, 18446744073709551615 would become -1 and pass the range.
      const bool fits = n.is_number_unsigned()
                            ? n.get<uint64_t>() <= uint64_t{std::numeric_limits<int32_t>::max()}
                            : n.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                  n.get<int64_t>() <= std::numeric_limits<int32_t>::max();
      if (!fits) {
        why = at + " (key " + shown(*key) + "): " + n.dump() + " is outside the 32-bit range";
        return false;
      }
      value = static_cast<int32_t>(n.get<int64_t>());
    } else {
      value = *textValue;
    }
    if (!acceptable(*key, value, bad)) {
      why = at + ": " + bad;
      return false;
    }
    // Duplicates are found on decoded bytes, so "key": "a" and "keyHex": "61" count as the same
    // key.
    if (!values.emplace(*key, std::move(value)).second) {
      why = at + ": key " + shown(*key) + " is given twice";
      return false;
    }
  }
  out = std::move(values);
  return true;
}

}  // namespace app
