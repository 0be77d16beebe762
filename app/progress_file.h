// The progress file: every stored key and value in one JSON document, to move a player's
// progress to another device.
//
//   { "format": "fps-game progress", "version": 1,
//     "values": [ { "key": "TotalEarning", "int": 1200 },
//                 { "key": "GameOver", "text": "LevelComplete" } ] }
//
// A key or text that is not valid UTF-8 is written as "keyHex" / "textHex" (its bytes in hex), so
// nothing is lost. Reading checks the whole document before anything is used: the format and
// version, every entry's fields, the kind of each of the game's own keys ("GameOver" is a text,
// "TotalEarning" an integer, ...), integers within 32 bits, and the limits below.
#pragma once

#include <cstddef>
#include <string>

#include "engine/save_store.h"

namespace app {

constexpr const char* kProgressFormat = "fps-game progress";
constexpr int kProgressVersion = 1;
constexpr size_t kProgressMaxFileBytes = size_t{32} << 20;
constexpr size_t kProgressMaxValues = 10000;
constexpr size_t kProgressMaxKeyBytes = 1024;
constexpr size_t kProgressMaxTextBytes = size_t{1} << 20;

// The document for `values`; nothing, with the reason, when they exceed the limits (so that no
// file is written that could not be read back).
bool formatProgress(const engine::StoredValues& values, std::string& out, std::string& why);

// The values of a document; false with the reason (naming the entry) for anything else.
bool parseProgress(const std::string& text, engine::StoredValues& out, std::string& why);

}  // namespace app
