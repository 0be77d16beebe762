/*
 * Works out a brightness factor at the centre of each texel of a square layer and stores it as a
 * byte. The layer number picks one pattern function, which gets u and v strictly between 0 and 1.
 * The patterns share a hash for the fixed tone of a tile, plank or brick, wrapped noise for
 * mottling and grain, and one test for joints.
 */
#include "platform/surface_patterns.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {

namespace {

float hash(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFFFF) / static_cast<float>(0x1000000);
}

// The % operator keeps the sign, hence the second step: with period 12, -1 stays -1, then becomes
// 11.
int wrap(int i, int period) { return ((i % period) + period) % period; }

// Smooth value noise over `px` x `py` lattice cells that repeats at the edges of [0, 1)².
float noise(float u, float v, int px, int py) {
  float x = u * static_cast<float>(px), y = v * static_cast<float>(py);
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  // Corners wrap so that opposite edges meet: with px 12 and u 0.99, ix is 11 and its right
  // corner, 12, reads column 0.
  auto at = [&](int dx, int dy) { return hash(wrap(ix + dx, px), wrap(iy + dy, py)); };
  float a = at(0, 0) + (at(1, 0) - at(0, 0)) * fx;
  float b = at(0, 1) + (at(1, 1) - at(0, 1)) * fx;
  return a + (b - a) * fy;
}

// 1 on a line at every whole cell of `cells` across [0, 1), `width` of a cell wide.
float lines(float t, int cells, float width) {
  float f = t * static_cast<float>(cells);
  float d = std::abs(f - std::round(f));
  return d < width ? 1.f : 0.f;
}

float tiles(float u, float v) {  // 4 x 4 tiles of half a metre
  int tx = static_cast<int>(u * 4), ty = static_cast<int>(v * 4);
  float grout = std::max(lines(u, 4, 0.03f), lines(v, 4, 0.03f));
  return grout > 0 ? 0.62f : 0.92f + 0.12f * hash(tx, ty + 17);
}

float concrete(float u, float v) {  // two slabs of two metres, mottled
  float m = 0.6f * noise(u, v, 12, 12) + 0.4f * noise(u, v, 44, 44);
  float seam = std::max(lines(u, 2, 0.004f), lines(v, 2, 0.004f));
  return (0.86f + 0.22f * m) * (1.f - 0.35f * seam);
}

float wood(float u, float v) {  // four planks with their grain along u
  int plank = static_cast<int>(v * 4);
  // The shift gives each plank other grain; the noise repeats every 1 in v, so going past 1 is
  // harmless.
  float grain = noise(u, v + static_cast<float>(plank) * 0.37f, 2, 40);
  float tone = 0.82f + 0.2f * hash(plank, 3) + 0.14f * grain;
  return tone * (1.f - 0.55f * lines(v, 4, 0.025f));
}

float metal(float u, float v) {  // a riveted panel, brushed along u
  float brushed = 0.94f + 0.1f * noise(u, v, 64, 2);
  float seam = std::max(lines(u, 1, 0.012f), lines(v, 1, 0.012f));
  // Folding about the centre lets one distance test place four rivets, at 0.08 and 0.92 on each
  // axis.
  float cx = std::abs(u - 0.5f), cy = std::abs(v - 0.5f);
  float rivet = std::hypot(cx - 0.42f, cy - 0.42f) < 0.03f ? 1.f : 0.f;
  return brushed * (1.f - 0.4f * seam) + 0.25f * rivet;
}

float brick(float u, float v) {  // two bricks across, four courses, every other one offset
  int course = static_cast<int>(v * 4);
  // Odd courses move half a brick. At u 0.9 x is 2.3, so b is 2 and wraps to 0, the tone of the
  // half brick at the left edge.
  float x = u * 2 + (course % 2 ? 0.5f : 0.f);
  int b = static_cast<int>(std::floor(x));
  float mortar = std::max(lines(v, 4, 0.06f), lines(x / 2, 2, 0.03f));
  float tone = 0.85f + 0.2f * hash(wrap(b, 2), course) + 0.08f * noise(u, v, 9, 9);
  return mortar > 0 ? 1.15f : tone;
}

}  // namespace

std::vector<uint8_t> rasteriseSurfacePattern(int layer, int size) {
  size = std::max(size, 4);
  std::vector<uint8_t> out(static_cast<size_t>(size) * static_cast<size_t>(size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
      float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
      float k = 1.f;
      switch (layer) {
        case 1: k = tiles(u, v); break;
        case 2: k = concrete(u, v); break;
        case 3: k = wood(u, v); break;
        case 4: k = metal(u, v); break;
        case 5: k = brick(u, v); break;
        default: break;
      }
      // A factor of 1 rounds from 127.5 to 128; factors of 2 and above end at 255.
      out[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] =
          static_cast<uint8_t>(std::clamp(std::lround(k * 127.5f), 0L, 255L));
    }
  return out;
}

}  // namespace platform
