// The screenshot writer: checksums against their published values, and files that read back to
// the same pixels through a checking reader.
#include "platform/png.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/platform/png_reader.h"

namespace {

const uint8_t* bytes(const char* s) {
  return reinterpret_cast<const uint8_t*>(s);
}

TEST(Png, ChecksumsMatchTheirReferenceValuesAndContinue) {
  EXPECT_EQ(platform::crc32(bytes("123456789"), 9), 0xCBF43926u);
  EXPECT_EQ(platform::crc32(bytes(""), 0), 0u);
  EXPECT_EQ(platform::adler32(bytes("Wikipedia"), 9), 0x11E60398u);
  EXPECT_EQ(platform::adler32(bytes(""), 0), 1u);
  // A sum over pieces equals the sum over the whole.
  EXPECT_EQ(platform::crc32(bytes("6789"), 4, platform::crc32(bytes("12345"), 5)), 0xCBF43926u);
  EXPECT_EQ(platform::adler32(bytes("pedia"), 5, platform::adler32(bytes("Wiki"), 4)), 0x11E60398u);
  // Long runs of 0xFF are where a sum that is reduced too late overflows.
  std::vector<uint8_t> ff(100000, 0xFF);
  uint32_t a = 1, b = 0;
  for (uint8_t v : ff) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  EXPECT_EQ(platform::adler32(ff.data(), ff.size()), (b << 16) | a);
}

TEST(Png, ImagesReadBackPixelForPixel) {
  struct Case {
    int width, height, channels;
  };
  const Case cases[] = {
      {1, 1, 3},     {3, 2, 4},
      {21845, 1, 3},  // a row plus its filter byte is exactly one full stored block (65535 bytes)
      {200, 120, 3},  // several stored blocks
      {97, 211, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                 std::to_string(c.channels));
    std::vector<uint8_t> pixels(size_t(c.width) * c.height * c.channels);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7 + i / 3);
    platform_test::DecodedPng d =
        platform_test::decodePng(platform::encodePng(pixels.data(), c.width, c.height, c.channels));
    ASSERT_TRUE(d.ok) << d.why;
    EXPECT_EQ(d.width, uint32_t(c.width));
    EXPECT_EQ(d.height, uint32_t(c.height));
    EXPECT_EQ(d.channels, c.channels);
    EXPECT_EQ(d.chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_EQ(d.pixels, pixels);
  }
}

TEST(Png, RefusesWhatItCannotHold) {
  uint8_t px[16] = {};
  EXPECT_TRUE(platform::encodePng(px, 0, 1, 3).empty());
  EXPECT_TRUE(platform::encodePng(px, 1, -1, 3).empty());
  EXPECT_TRUE(platform::encodePng(px, 1, 1, 2).empty());
  EXPECT_TRUE(platform::encodePng(nullptr, 1, 1, 3).empty());
  std::string why;
  EXPECT_FALSE(platform::writePng("/no/such/folder/shot.png", px, 1, 1, 3, why));
  EXPECT_NE(why.find("/no/such/folder/shot.png"), std::string::npos) << why;
}

TEST(Png, WritesAFile) {
  std::string path = (std::filesystem::temp_directory_path() / "fps-png-test.png").string();
  const uint8_t px[2 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  std::string why;
  ASSERT_TRUE(platform::writePng(path, px, 2, 2, 3, why)) << why;
  platform_test::DecodedPng d = platform_test::decodePngFile(path);
  std::filesystem::remove(path);
  ASSERT_TRUE(d.ok) << d.why;
  EXPECT_EQ(d.pixels, std::vector<uint8_t>(px, px + sizeof px));
}

}  // namespace
