/*
 * Builds a two-channel icon atlas by evaluating a distance function at the centre of every pixel.
 * rasteriseIcons walks the name list in order, turns each pixel of a cell into icon units, asks
 * shape for the distance there and converts it into fill and outline coverage. shape picks its
 * drawing by name and composes it from small primitives, joined by unite and carved by cut. The
 * name list also fixes the cell positions, so the index and row lookups agree with the pixels as
 * long as all of them use that one list. Nothing is kept between calls.
 */
#include "platform/icons.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

namespace platform {

// The order is the atlas layout: a name put in the middle moves the cell of every later icon. A
// new name also needs its own branch in shape, or its cell stays blank.
const std::string_view kIconNames[] = {
    "pause",      "play",        "resume",   "restart",  "home",      "next",     "back",
    "close",      "heal",        "settings", "music_on", "music_off", "sfx_on",   "sfx_off",
    "arrow_left", "arrow_right", "lock",     "star",     "cart",      "exit",     "rate",
    "more",       "check",       "reset",    "cash",     "garage",    "tutorial", "fire",
    "reload",     "jump",        "use",      "switch",   "crosshair", "left",     "right",
    "skip",       "gas",         "brake",    "stick",    "knob",      "hand",     "aim"};
const int kIconCount = static_cast<int>(std::size(kIconNames));

int iconIndex(std::string_view name) {
  // Names are compared whole and without the sprite prefix, so a caller has to strip that first.
  for (int i = 0; i < kIconCount; ++i)
    if (kIconNames[i] == name) return i;
  return -1;
}

int iconRows() {
  // Rounds up so that a partly filled last row counts: 42 names in 8 columns give 49 / 8 = 6 rows,
  // the last holding two icons.
  return (kIconCount + kIconColumns - 1) / kIconColumns;
}

namespace {

using glm::vec2;
constexpr float kPi = 3.14159265358979f;

// An icon is a signed distance (negative inside) over the square [-1, 1]², y up.
float circle(vec2 p, vec2 c, float r) {
  return glm::length(p - c) - r;
}

// `half` is the full half size, rounding included: the box is shrunk by `round` and the distance
// grown back by it, so rounding never makes it larger. Keep `round` at or below the smaller half
// side. The first term measures outside the box, the second is the negative depth inside.
float box(vec2 p, vec2 c, vec2 half, float round = 0.f) {
  vec2 d = glm::abs(p - c) - half + vec2(round);
  return glm::length(glm::max(d, vec2(0.f))) + std::min(std::max(d.x, d.y), 0.f) - round;
}

// `width` is the whole thickness and the ends are round, so a stroke reaches width / 2 past a and
// b. The small floor in the division keeps equal end points from dividing by zero; the stroke is
// then a disc.
float segment(vec2 p, vec2 a, vec2 b, float width) {
  vec2 pa = p - a, ba = b - a;
  float h = std::clamp(glm::dot(pa, ba) / std::max(glm::dot(ba, ba), 1e-6f), 0.f, 1.f);
  return glm::length(pa - ba * h) - width / 2;
}

// A filled polygon of any winding.
float polygon(vec2 p, std::initializer_list<vec2> points) {
  // d keeps the squared distance to the nearest edge, with the root taken once at the end, while s
  // carries the sign. Neighbouring points must differ, since each edge is divided by its squared
  // length.
  const vec2* v = points.begin();
  size_t n = points.size();
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1.f;
  for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
    vec2 e = v[j] - v[i], w = p - v[i];
    vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.f, 1.f);
    d = std::min(d, glm::dot(b, b));
    // Tests whether the edge crosses the ray from p towards +x; each crossing flips the sign, so
    // an odd number means inside. One height comparison includes equality and the other does not,
    // so a ray through a corner is not counted twice.
    bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

// A ring's arc from angle a0 to a1 (degrees, counter-clockwise from +x), with round ends.
float arc(vec2 p, vec2 c, float r, float width, float a0, float a1) {
  vec2 q = p - c;
  // atan2 gives -180 to 180, and the angle is only ever raised to reach a0. For an arc from 200 to
  // 330, straight down is -90, becomes 270 and lies within it. So a0 must not be below -180, nor
  // a1 below a0.
  float a = std::atan2(q.y, q.x) * 180.f / kPi;
  while (a < a0) a += 360.f;
  if (a <= a1) return std::abs(glm::length(q) - r) - width / 2;
  auto end = [&](float deg) {
    float t = deg * kPi / 180.f;
    return c + r * vec2(std::cos(t), std::sin(t));
  };
  return std::min(glm::length(p - end(a0)), glm::length(p - end(a1))) - width / 2;
}

// An arrow head at `tip` pointing along `dir`.
float head(vec2 p, vec2 tip, vec2 dir, float size) {
  // `dir` may have any length but zero. The head is `size` long and 1.6 times as wide at its base.
  dir = glm::normalize(dir);
  vec2 side(-dir.y, dir.x);
  vec2 base = tip - dir * size;
  return polygon(p, {tip, base + side * size * 0.8f, base - side * size * 0.8f});
}

vec2 onCircle(vec2 c, float r, float deg) {
  float t = deg * kPi / 180.f;
  return c + r * vec2(std::cos(t), std::sin(t));
}

// The tangent of a counter-clockwise arc at an angle.
vec2 tangent(float deg, bool counterClockwise) {
  float t = deg * kPi / 180.f;
  vec2 d(-std::sin(t), std::cos(t));
  return counterClockwise ? d : -d;
}

// The minimum is the exact distance outside the joined shapes but understates the depth where they
// overlap. That does no harm here, as coverage depends only on distances near the edge and the
// outline.
float unite(float a, float b) {
  return std::min(a, b);
}
// Keeps the part of a that lies outside b. It removes from whatever has been joined so far, so
// anything that must survive inside the hole has to be united afterwards.
float cut(float a, float b) {
  return std::max(a, -b);
}

float star(vec2 p, vec2 c, float outer, float inner) {
  vec2 v[10];
  // Corners alternate between the outer and inner radius every 36 degrees, starting with an outer
  // one at 90, so a point faces up.
  for (int i = 0; i < 10; ++i) v[i] = onCircle(c, i % 2 ? inner : outer, 90.f + 36.f * i);
  return polygon(p, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]});
}

float speaker(vec2 p) {
  return unite(box(p, {-0.5f, 0}, {0.16f, 0.22f}, 0.04f),
               polygon(p, {{-0.42f, -0.22f}, {-0.05f, -0.55f}, {-0.05f, 0.55f}, {-0.42f, 0.22f}}));
}

float note(vec2 p) {
  float d = circle(p, {-0.28f, -0.42f}, 0.22f);
  d = unite(d, segment(p, {-0.1f, -0.42f}, {-0.1f, 0.6f}, 0.12f));
  d = unite(d, polygon(p, {{-0.16f, 0.66f}, {0.5f, 0.42f}, {0.5f, 0.18f}, {-0.16f, 0.4f}}));
  return d;
}

// The wide cut comes first and the thin bar second; the other way round the cut would erase the
// bar. It leaves a gap of (0.36 - 0.14) / 2 = 0.11 on each side of the bar.
float slash(vec2 p, float base) {
  base = cut(base, segment(p, {-0.75f, 0.75f}, {0.75f, -0.75f}, 0.36f));
  return unite(base, segment(p, {-0.75f, 0.75f}, {0.75f, -0.75f}, 0.14f));
}

// The ring is open from 330 round to 60 degrees, on the right, and the direction only decides
// which end gets the head. The tip is pushed 0.2 past that end and the head is 0.3 long, so its
// base sits 0.1 back over the stroke and no gap shows.
float circularArrow(vec2 p, bool counterClockwise) {
  const vec2 c{0.f, 0.f};
  const float r = 0.52f;
  float d = arc(p, c, r, 0.17f, 60.f, 330.f);
  float endDeg = counterClockwise ? 330.f : 60.f;
  vec2 tip = onCircle(c, r, endDeg) + tangent(endDeg, counterClockwise) * 0.2f;
  return unite(d, head(p, tip, tangent(endDeg, counterClockwise), 0.3f));
}

// Returns the distance from p to the named icon, in icon units. Within a branch the order of unite
// and cut matters, since a cut affects only what was joined before it.
float shape(std::string_view n, vec2 p) {
  if (n == "pause")
    return unite(box(p, {-0.3f, 0}, {0.14f, 0.55f}, 0.05f),
                 box(p, {0.3f, 0}, {0.14f, 0.55f}, 0.05f));
  if (n == "play" || n == "resume") return polygon(p, {{-0.4f, -0.6f}, {0.6f, 0.f}, {-0.4f, 0.6f}});
  if (n == "next")
    return unite(polygon(p, {{-0.55f, -0.55f}, {0.3f, 0.f}, {-0.55f, 0.55f}}),
                 box(p, {0.45f, 0}, {0.1f, 0.55f}, 0.03f));
  if (n == "restart") return circularArrow(p, false);
  if (n == "reset") return unite(circularArrow(p, true), circle(p, {0, 0}, 0.13f));
  if (n == "home") {
    float d = polygon(p, {{-0.8f, 0.05f}, {0.f, 0.75f}, {0.8f, 0.05f}});
    d = unite(d, box(p, {0, -0.35f}, {0.5f, 0.42f}));
    // The door reaches down to -0.78, just past the wall's foot at -0.77, so no sliver closes it
    // at the bottom.
    return cut(d, box(p, {0, -0.5f}, {0.14f, 0.28f}));
  }
  if (n == "back")
    return unite(segment(p, {0.2f, 0.55f}, {-0.35f, 0.f}, 0.22f),
                 segment(p, {-0.35f, 0.f}, {0.2f, -0.55f}, 0.22f));
  if (n == "arrow_left" || n == "left")
    return polygon(p, {{0.45f, -0.65f}, {-0.6f, 0.f}, {0.45f, 0.65f}});
  if (n == "arrow_right" || n == "right")
    return polygon(p, {{-0.45f, -0.65f}, {0.6f, 0.f}, {-0.45f, 0.65f}});
  if (n == "close")
    return unite(segment(p, {-0.5f, -0.5f}, {0.5f, 0.5f}, 0.22f),
                 segment(p, {-0.5f, 0.5f}, {0.5f, -0.5f}, 0.22f));
  if (n == "heal")
    return unite(box(p, {0, 0}, {0.2f, 0.62f}, 0.06f), box(p, {0, 0}, {0.62f, 0.2f}, 0.06f));
  if (n == "hand") {
    // A hand pointing down: a cuff and the back of the hand above, the index finger out below,
    // the other fingers curled under the palm, the thumb along its side.
    float d = box(p, {0.12f, 0.3f}, {0.36f, 0.3f}, 0.16f);
    d = unite(d, box(p, {0.12f, 0.8f}, {0.32f, 0.1f}, 0.03f));
    d = unite(d, segment(p, {-0.13f, 0.1f}, {-0.13f, -0.8f}, 0.26f));
    for (float x : {0.09f, 0.27f, 0.43f}) d = unite(d, circle(p, {x, -0.02f}, 0.12f));
    d = unite(d, segment(p, {-0.3f, 0.42f}, {-0.42f, 0.12f}, 0.2f));
    // A thin slit along the index finger's right edge, at x = 0, parts it from the first curled
    // finger, whose disc starts at -0.03.
    d = cut(d, segment(p, {-0.02f, 0.05f}, {-0.02f, -0.2f}, 0.05f));
    return cut(d, box(p, {0.12f, 0.66f}, {0.4f, 0.025f}));
  }
  if (n == "settings") {
    float d = circle(p, {0, 0}, 0.5f);
    // The teeth start at 0.4, inside the disc of radius 0.5, so they join it without a seam, and
    // they stay clear of the hole cut last.
    for (int i = 0; i < 8; ++i)
      d = unite(d, segment(p, onCircle({0, 0}, 0.4f, 22.5f + 45.f * i),
                           onCircle({0, 0}, 0.7f, 22.5f + 45.f * i), 0.24f));
    return cut(d, circle(p, {0, 0}, 0.2f));
  }
  if (n == "music_on") return note(p);
  if (n == "music_off") return slash(p, note(p));
  if (n == "sfx_on")
    return unite(speaker(p), unite(arc(p, {-0.05f, 0}, 0.32f, 0.11f, -50.f, 50.f),
                                   arc(p, {-0.05f, 0}, 0.6f, 0.11f, -50.f, 50.f)));
  if (n == "sfx_off")
    return unite(speaker(p), unite(segment(p, {0.2f, -0.25f}, {0.7f, 0.25f}, 0.13f),
                                   segment(p, {0.2f, 0.25f}, {0.7f, -0.25f}, 0.13f)));
  if (n == "lock") {
    float d = box(p, {0, -0.3f}, {0.52f, 0.4f}, 0.1f);
    d = unite(d, arc(p, {0, 0.15f}, 0.3f, 0.15f, 0.f, 180.f));
    // The legs carry the shackle down to -0.1, below the body's top edge at 0.1, so the parts
    // overlap.
    d = unite(d, segment(p, {-0.3f, 0.15f}, {-0.3f, -0.1f}, 0.15f));
    d = unite(d, segment(p, {0.3f, 0.15f}, {0.3f, -0.1f}, 0.15f));
    return cut(d, unite(circle(p, {0, -0.22f}, 0.1f), box(p, {0, -0.38f}, {0.04f, 0.14f})));
  }
  if (n == "star") return star(p, {0, -0.05f}, 0.8f, 0.34f);
  // The inner star has nearly the same proportions as the outer one, so cutting it leaves an even,
  // hollow rim.
  if (n == "rate")
    return cut(star(p, {0, -0.05f}, 0.8f, 0.34f), star(p, {0, -0.05f}, 0.45f, 0.19f));
  if (n == "cart") {
    float d = polygon(p, {{-0.55f, 0.35f}, {0.7f, 0.35f}, {0.5f, -0.2f}, {-0.4f, -0.2f}});
    d = unite(d, segment(p, {-0.55f, 0.35f}, {-0.8f, 0.6f}, 0.12f));
    d = unite(d, circle(p, {-0.3f, -0.5f}, 0.13f));
    return unite(d, circle(p, {0.4f, -0.5f}, 0.13f));
  }
  if (n == "exit") {
    float d = segment(p, {-0.2f, 0.7f}, {-0.7f, 0.7f}, 0.14f);
    d = unite(d, segment(p, {-0.7f, 0.7f}, {-0.7f, -0.7f}, 0.14f));
    d = unite(d, segment(p, {-0.7f, -0.7f}, {-0.2f, -0.7f}, 0.14f));
    d = unite(d, segment(p, {-0.35f, 0.f}, {0.4f, 0.f}, 0.16f));
    return unite(d, head(p, {0.8f, 0.f}, {1, 0}, 0.4f));
  }
  if (n == "more")
    return unite(circle(p, {-0.55f, 0}, 0.16f),
                 unite(circle(p, {0, 0}, 0.16f), circle(p, {0.55f, 0}, 0.16f)));
  if (n == "check")
    return unite(segment(p, {-0.55f, 0.f}, {-0.15f, -0.42f}, 0.22f),
                 segment(p, {-0.15f, -0.42f}, {0.6f, 0.5f}, 0.22f));
  if (n == "cash") {
    // Both half sizes differ by 0.14, which makes a frame of even thickness. The disc is added
    // after the cut, or it would be removed with the middle.
    float d = cut(box(p, {0, 0}, {0.8f, 0.48f}, 0.08f), box(p, {0, 0}, {0.66f, 0.34f}, 0.04f));
    return unite(d, circle(p, {0, 0}, 0.22f));
  }
  if (n == "garage") {
    float d =
        polygon(p, {{-0.8f, 0.1f}, {0.f, 0.7f}, {0.8f, 0.1f}, {0.8f, -0.75f}, {-0.8f, -0.75f}});
    d = cut(d, box(p, {0, -0.4f}, {0.5f, 0.36f}));
    // The slats go back into the opening after it is cut: each is 0.14 high and they are 0.24
    // apart, leaving gaps of 0.1.
    for (float y : {-0.16f, -0.4f, -0.64f}) d = unite(d, box(p, {0, y}, {0.44f, 0.07f}));
    return d;
  }
  if (n == "tutorial") {
    // The arc's -90 degree end lies at (0, 0), exactly where the stem begins.
    float d = arc(p, {0, 0.3f}, 0.3f, 0.17f, -90.f, 180.f);
    d = unite(d, segment(p, {0.f, 0.f}, {0.f, -0.25f}, 0.17f));
    return unite(d, circle(p, {0, -0.58f}, 0.12f));
  }
  if (n == "fire") {
    // The absolute value turns a disc's edge into a ring: radius 0.5 less 0.07 either way fills
    // from 0.43 to 0.57. Other ring icons use the same step.
    float d = std::abs(circle(p, {0, 0}, 0.5f)) - 0.07f;
    for (vec2 dir : {vec2(1, 0), vec2(-1, 0), vec2(0, 1), vec2(0, -1)})
      d = unite(d, segment(p, dir * 0.25f, dir * 0.85f, 0.13f));
    return unite(d, circle(p, {0, 0}, 0.1f));
  }
  if (n == "reload") {
    const float r = 0.55f;
    float d = unite(arc(p, {0, 0}, r, 0.15f, 20.f, 150.f), arc(p, {0, 0}, r, 0.15f, 200.f, 330.f));
    d = unite(d, head(p, onCircle({0, 0}, r, 150.f) + tangent(150.f, true) * 0.15f,
                      tangent(150.f, true), 0.28f));
    return unite(d, head(p, onCircle({0, 0}, r, 330.f) + tangent(330.f, true) * 0.15f,
                         tangent(330.f, true), 0.28f));
  }
  if (n == "jump") {
    float d = segment(p, {-0.5f, -0.05f}, {0.f, 0.5f}, 0.2f);
    d = unite(d, segment(p, {0.f, 0.5f}, {0.5f, -0.05f}, 0.2f));
    return unite(d, box(p, {0, -0.6f}, {0.55f, 0.09f}, 0.04f));
  }
  if (n == "use")
    return unite(std::abs(circle(p, {0, 0}, 0.55f)) - 0.07f, circle(p, {0, 0}, 0.24f));
  if (n == "switch") {
    float d = segment(p, {-0.6f, 0.3f}, {0.35f, 0.3f}, 0.14f);
    d = unite(d, head(p, {0.7f, 0.3f}, {1, 0}, 0.32f));
    d = unite(d, segment(p, {0.6f, -0.3f}, {-0.35f, -0.3f}, 0.14f));
    return unite(d, head(p, {-0.7f, -0.3f}, {-1, 0}, 0.32f));
  }
  if (n == "crosshair") {
    float d = circle(p, {0, 0}, 0.07f);
    for (vec2 dir : {vec2(1, 0), vec2(-1, 0), vec2(0, 1), vec2(0, -1)})
      d = unite(d, segment(p, dir * 0.3f, dir * 0.82f, 0.16f));
    return d;
  }
  if (n == "skip")  // two triangles: on to the next
    return unite(polygon(p, {{-0.7f, -0.5f}, {0.f, 0.f}, {-0.7f, 0.5f}}),
                 polygon(p, {{0.f, -0.5f}, {0.7f, 0.f}, {0.f, 0.5f}}));
  if (n == "gas")  // the pedal that drives on: up
    return unite(polygon(p, {{-0.6f, -0.05f}, {0.f, 0.65f}, {0.6f, -0.05f}}),
                 box(p, {0, -0.4f}, {0.2f, 0.3f}, 0.04f));
  if (n == "brake") return box(p, {0, 0}, {0.5f, 0.5f}, 0.12f);         // stop
  if (n == "stick") return std::abs(circle(p, {0, 0}, 0.78f)) - 0.06f;  // the stick's ring
  if (n == "knob") return circle(p, {0, 0}, 0.6f);
  if (n == "aim") {  // a scope's view: a ring with fine cross hairs
    float d = std::abs(circle(p, {0, 0}, 0.7f)) - 0.08f;
    d = unite(d, segment(p, {-0.7f, 0.f}, {-0.15f, 0.f}, 0.07f));
    d = unite(d, segment(p, {0.15f, 0.f}, {0.7f, 0.f}, 0.07f));
    d = unite(d, segment(p, {0.f, -0.7f}, {0.f, -0.15f}, 0.07f));
    return unite(d, segment(p, {0.f, 0.15f}, {0.f, 0.7f}, 0.07f));
  }
  // A distance this large clamps both coverages to 0, which leaves the cell empty.
  return 1e9f;  // not drawn: callers only pass names of the list
}

}  // namespace

// How far the outline reaches beyond the shape, in icon units (the icon spans 2).
constexpr float kOutline = 0.1f;

std::vector<uint8_t> rasteriseIcons(int cell) {
  // A smaller request is raised to 4, and the returned buffer is then laid out for cells of 4
  // pixels, not for the size asked.
  cell = std::max(cell, 4);
  const int width = kIconColumns * cell, height = iconRows() * cell;
  std::vector<uint8_t> out(static_cast<size_t>(width) * static_cast<size_t>(height) * 2, 0);
  // A cell keeps a margin so that linear filtering never reaches into its neighbour.
  const float unitsPerPixel = 2.f / (static_cast<float>(cell) * 0.86f);
  for (int i = 0; i < kIconCount; ++i) {
    // Icon 23 lands in column 7, row 2; with cells of 64 pixels its corner is at x 448, y 128.
    const int ox = (i % kIconColumns) * cell, oy = (i / kIconColumns) * cell;
    for (int y = 0; y < cell; ++y)
      for (int x = 0; x < cell; ++x) {
        // Samples the pixel's centre, and flips y because rows run down while icon units run up.
        // With the margin, cells of 100 pixels give the icon's span of 2 units 86 pixels, leaving
        // 7 on each side.
        vec2 p((static_cast<float>(x) + 0.5f - cell / 2.f) * unitsPerPixel,
               (cell / 2.f - static_cast<float>(y) - 0.5f) * unitsPerPixel);
        float d = shape(kIconNames[i], p);
        // Dividing by unitsPerPixel gives the distance in pixels, so coverage falls from 1 to 0
        // over one pixel across the edge: half a pixel inside gives 255, on the edge 128, half a
        // pixel outside 0.
        float k = std::clamp(0.5f - d / unitsPerPixel, 0.f, 1.f);
        // The same ramp moved outwards by kOutline, about 2.75 pixels for a cell of 64. It covers
        // the shape itself too, so this value is never below the fill's.
        float o = std::clamp(0.5f - (d - kOutline) / unitsPerPixel, 0.f, 1.f);
        size_t at = (static_cast<size_t>(oy + y) * static_cast<size_t>(width) +
                     static_cast<size_t>(ox + x)) *
                    2;
        out[at] = static_cast<uint8_t>(std::lround(k * 255.f));
        out[at + 1] = static_cast<uint8_t>(std::lround(o * 255.f));
      }
  }
  return out;
}

}  // namespace platform
