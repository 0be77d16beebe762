// The interface's icons, drawn in code: each is a few signed-distance shapes rasterised once into
// one square cell of an alpha atlas, so any button face can show it crisp and tinted.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

// The icons by name, in atlas order. A sprite named "icon.<name>" is drawn as one of them.
// Besides the buttons' icons there is "crosshair", the reticle of the HUD.
extern const std::string_view kIconNames[];
extern const int kIconCount;

// The icon's place in the atlas, or -1 for a name that is no icon.
int iconIndex(std::string_view name);

// The prefix that makes a sprite an icon.
inline constexpr std::string_view kIconPrefix = "icon.";

// The atlas is a grid of this many cells across, as many rows as needed.
inline constexpr int kIconColumns = 8;
int iconRows();

// Every icon, `cell` pixels square each, icon i at column i % kIconColumns, row i / kIconColumns:
// kIconColumns * cell wide, iconRows() * cell high, top row first, two bytes a pixel: the icon's
// coverage (0 outside, 255 inside, smooth edges), then the coverage of its outline, the shape
// grown by a few pixels, which keeps a HUD icon readable over any background.
std::vector<uint8_t> rasteriseIcons(int cell);

}  // namespace platform
