// A small PNG writer for screenshots: 8-bit RGB or RGBA, zlib stored blocks (no compression),
// so it needs no library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// CRC-32 as PNG chunks use it (ISO 3309); pass the previous result to continue a running sum.
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
// Adler-32 as zlib streams end with it; pass the previous result to continue.
uint32_t adler32(const uint8_t* data, size_t size, uint32_t adler = 1);

// `pixels` holds `height` rows of `width` pixels, top row first, `channels` bytes a pixel
// (3: RGB, 4: RGBA). Returns the whole file; empty for a size or channel count it cannot hold.
std::vector<uint8_t> encodePng(const uint8_t* pixels, int width, int height, int channels);

// Encodes and writes the file; false with the reason in `error`.
bool writePng(const std::string& path, const uint8_t* pixels, int width, int height, int channels,
              std::string& error);

}  // namespace platform
