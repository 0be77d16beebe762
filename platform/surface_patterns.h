// The world's surface patterns (tiles, concrete, wood, metal, brick), made in code once as
// tiling greyscale textures: the shader then reads one texel a pixel instead of working the
// pattern out, which a phone's GPU and a software renderer both pay for at every pixel.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// The layers in texture-array order, layer i for WorldPattern i: plain (all ones), tiles,
// concrete, wood, metal, brick.
inline constexpr int kSurfacePatternCount = 6;
// Metres of the world one repeat of each pattern covers.
inline constexpr float kSurfacePatternMetres[kSurfacePatternCount] = {1.f, 2.f, 4.f, 1.f, 1.f, 1.f};

// One pattern layer, `size` x `size` bytes (a power of two), tiling seamlessly. A byte b scales
// the surface colour by b / 127.5, so 0..2 (brick mortar is lighter than the brick).
std::vector<uint8_t> rasteriseSurfacePattern(int layer, int size);

}  // namespace platform
