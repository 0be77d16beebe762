// The links of the main menu to the platform's store: the game's own page, made from the
// application identifier, and the maker's developer page, both settings of the build.
#pragma once

#include <string>

namespace frontend {

inline constexpr const char* kRateLinkPrefix = "market://details?id=";

// Letters, digits, underscores and dots, at least one: what a store identifier may hold, so that
// nothing else (a query, another scheme, a space) can ride into the link.
bool isValidApplicationIdentifier(const std::string& id);

// The developer page fixed in the build (CMake's FPS_DEVELOPER_PAGE).
const char* developerPage();

}  // namespace frontend
