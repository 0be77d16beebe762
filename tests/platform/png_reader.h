// Reads back the PNGs our encoder writes (8-bit RGB/RGBA, filter 0, zlib stored blocks), checking
// everything a real decoder would: signature, chunk CRCs, zlib header, block lengths, Adler-32.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/png.h"

namespace platform_test {

// On failure the fields keep whatever was read before the fault, so check ok before using the
// rest.
struct DecodedPng {
  bool ok = false;
  std::string why;  // what was wrong, when not ok
  uint32_t width = 0, height = 0;
  int channels = 0;
  std::vector<uint8_t> pixels;  // rows top first, no filter bytes
  std::vector<std::string> chunks;
};

inline uint32_t readU32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Works in three passes: walk the chunks and join the IDAT data, unpack the zlib stream into raw
// rows, then strip each row's filter byte. The first fault ends it with ok still false.
inline DecodedPng decodePng(const std::vector<uint8_t>& file) {
  DecodedPng d;
  auto fail = [&d](std::string why) {
    d.why = std::move(why);
    return d;
  };
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 8 || !std::equal(kSignature, kSignature + 8, file.begin()))
    return fail("no PNG signature");
  std::vector<uint8_t> z;
  size_t pos = 8;
  bool ended = false;
  while (pos < file.size()) {
    // A chunk has 12 bytes besides its data: length, type and CRC, four each. Subtracting from the
    // remaining size, not adding to pos, keeps a huge length from wrapping round.
    if (file.size() - pos < 12) return fail("truncated chunk");
    uint32_t length = readU32(&file[pos]);
    if (file.size() - pos - 12 < length) return fail("chunk longer than the file");
    std::string type(file.begin() + static_cast<long>(pos) + 4,
                     file.begin() + static_cast<long>(pos) + 8);
    const uint8_t* data = &file[pos + 8];
    uint32_t crc = readU32(&file[pos + 8 + length]);
    // The CRC covers the type and the data but not the length field, hence length + 4 from pos +
    // 4.
    if (platform::crc32(&file[pos + 4], length + 4) != crc) return fail("bad CRC in " + type);
    d.chunks.push_back(type);
    if (type == "IHDR") {
      if (length != 13) return fail("IHDR of the wrong length");
      d.width = readU32(data);
      d.height = readU32(data + 4);
      if (data[8] != 8) return fail("not 8 bits a channel");
      // Colour type 6 is RGBA and 2 is RGB; 0 channels marks every other type for refusal below.
      d.channels = data[9] == 6 ? 4 : data[9] == 2 ? 3 : 0;
      if (!d.channels || data[10] || data[11] || data[12]) return fail("unexpected IHDR fields");
    } else if (type == "IDAT") {
      z.insert(z.end(), data, data + length);
    } else if (type == "IEND") {
      ended = true;
    }
    pos += 12 + length;
  }
  if (d.chunks.empty() || d.chunks.front() != "IHDR" || !ended) return fail("chunks out of order");

  // zlib with stored blocks only.
  if (z.size() < 6 || z[0] != 0x78 || ((z[0] << 8) | z[1]) % 31 != 0)
    return fail("bad zlib header");
  std::vector<uint8_t> raw;
  size_t at = 2;
  for (bool last = false; !last;) {
    if (z.size() - at < 5) return fail("truncated deflate block");
    // Bits 1 and 2 hold the block type, 0 for stored. Stored data ends on a byte boundary, so each
    // header starts at a whole byte.
    if ((z[at] & 0x06) != 0) return fail("not a stored block");
    last = z[at] & 1;
    // Deflate's lengths are little-endian, unlike PNG's own numbers, so readU32 does not fit here.
    uint16_t len = uint16_t(z[at + 1] | (z[at + 2] << 8));
    uint16_t nlen = uint16_t(z[at + 3] | (z[at + 4] << 8));
    // ~ widens len to int; the cast drops the upper bits so the two compare as 16-bit values.
    if (uint16_t(~len) != nlen) return fail("stored block length check failed");
    at += 5;
    if (z.size() - at < len) return fail("stored block past the end");
    raw.insert(raw.end(), z.begin() + static_cast<long>(at),
               z.begin() + static_cast<long>(at + len));
    at += len;
  }
  if (z.size() - at != 4) return fail("no Adler-32 after the last block");
  if (platform::adler32(raw.data(), raw.size()) != readU32(&z[at])) return fail("bad Adler-32");

  size_t row = size_t(d.width) * size_t(d.channels);
  // Each row has one filter byte in front: a 3x2 RGBA image has row = 12 and needs (12 + 1) * 2 =
  // 26 bytes.
  if (raw.size() != (row + 1) * d.height) return fail("wrong amount of image data");
  for (uint32_t y = 0; y < d.height; ++y) {
    const uint8_t* line = &raw[y * (row + 1)];
    if (line[0] != 0) return fail("a row with a filter");
    d.pixels.insert(d.pixels.end(), line + 1, line + 1 + row);
  }
  d.ok = true;
  return d;
}

inline DecodedPng decodePngFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    DecodedPng d;
    d.why = "cannot read " + path;
    return d;
  }
  return decodePng(std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {}));
}

}  // namespace platform_test
