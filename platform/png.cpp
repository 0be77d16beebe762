/*
 * Pixels become a complete PNG in memory, which can then be written to a file. encodePng() lays
 * out the scanlines, wraps them uncompressed in a zlib stream and places that between the header
 * and end chunks, each with its checksum. It reports failure as an empty vector, which writePng()
 * turns into an error text.
 */
#include "platform/png.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace platform {

namespace {

// Built once, on first use. Each entry holds the effect of eight single-bit steps, lowest bit
// first, so crc32() can take a whole byte at a time.
const std::array<uint32_t, 256>& crcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// Most significant byte first, as PNG and zlib's checksum require: 258 becomes 0, 0, 1, 2.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void putChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  putU32(out, static_cast<uint32_t>(data.size()));
  // Taken after the length is written, because a chunk's CRC covers its type and data only.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  putU32(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc) {
  const auto& t = crcTable();
  // The inversion here undoes the one at the end, so passing an earlier result as crc carries on
  // over the next bytes.
  uint32_t c = crc ^ 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = t[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

uint32_t adler32(const uint8_t* data, size_t size, uint32_t adler) {
  constexpr uint32_t kMod = 65521;
  // The low half sums the bytes, the high half sums those sums. Starting from 1, the bytes 1 and 2
  // give a = 4 and b = 6, so 0x00060004.
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
  while (size > 0) {
    // 5552 bytes is the most that can be summed before the 32-bit sums could overflow.
    size_t n = size < 5552 ? size : 5552;
    size -= n;
    for (size_t i = 0; i < n; ++i) {
      a += data[i];
      b += a;
    }
    data += n;
    a %= kMod;
    b %= kMod;
  }
  return (b << 16) | a;
}

std::vector<uint8_t> encodePng(const uint8_t* pixels, int width, int height, int channels) {
  if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return {};
  size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
  // One IDAT chunk holds it all, and a chunk's length must stay below 2^31.
  if (width > 1 << 16 || height > 1 << 16 ||
      (rowBytes + 1) * static_cast<size_t>(height) > (size_t{1} << 30))
    return {};

  // The scanlines: a filter byte (0, none) before each row.
  std::vector<uint8_t> raw;
  raw.reserve((rowBytes + 1) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    const uint8_t* row = pixels + rowBytes * static_cast<size_t>(y);
    raw.insert(raw.end(), row, row + rowBytes);
  }

  // zlib: header (deflate, 32K window, no preset dictionary, check bits), stored blocks of at
  // most 65535 bytes, Adler-32 of the raw data.
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t pos = 0;
  do {
    // 70000 raw bytes would make two blocks, of 65535 and 4465.
    size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
    bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    // Deflate wants the length followed by its complement, both low byte first: 14 is stored as 0E
    // 00 F1 FF.
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
             raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  } while (pos < raw.size());
  putU32(z, adler32(raw.data(), raw.size()));

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  putU32(ihdr, static_cast<uint32_t>(width));
  putU32(ihdr, static_cast<uint32_t>(height));
  ihdr.push_back(8);                      // bits per channel
  ihdr.push_back(channels == 4 ? 6 : 2);  // colour type: RGBA or RGB
  ihdr.push_back(0);                      // deflate
  ihdr.push_back(0);                      // adaptive filtering
  ihdr.push_back(0);                      // not interlaced
  // The header chunk has to come first and IEND last.
  putChunk(out, "IHDR", ihdr);
  putChunk(out, "IDAT", z);
  putChunk(out, "IEND", {});
  return out;
}

bool writePng(const std::string& path, const uint8_t* pixels, int width, int height, int channels,
              std::string& error) {
  // Encoding comes before opening, so an image that cannot be encoded leaves an existing file as
  // it was.
  std::vector<uint8_t> data = encodePng(pixels, width, height, channels);
  if (data.empty()) {
    error = "cannot encode a " + std::to_string(width) + "x" + std::to_string(height) + " image";
    return false;
  }
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (f)
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // Closing writes out what is still buffered, so a full disk may show only now; hence the test
  // after it.
  if (f) f.close();
  if (!f) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace platform
