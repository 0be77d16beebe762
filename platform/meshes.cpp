/*
 * The builders append vertices of six floats through one helper and list triangles as 16-bit
 * indices into them. Corners and seams are repeated where faces need their own normal or a strip
 * must close, so the index arithmetic depends on the exact order in which vertices were added.
 */
#include "platform/meshes.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

namespace {

constexpr float kPi = 3.14159265358979f;

void vertex(MeshData& m, float x, float y, float z, float nx, float ny, float nz) {
  m.vertices.insert(m.vertices.end(), {x, y, z, nx, ny, nz});
}

}  // namespace

MeshData makeBox() {
  MeshData m;
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {1.f, -1.f}) {
      float n[3] = {0, 0, 0}, u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
      n[axis] = sign;
      // u x v = n: the next two axes in order for the positive face, swapped for the negative.
      u[(axis + (sign > 0 ? 1 : 2)) % 3] = 1;
      // For axis 0 the positive face has u = Y and v = Z, and Y x Z = X; the negative face swaps
      // them, which gives -X.
      v[(axis + (sign > 0 ? 2 : 1)) % 3] = 1;
      auto base = static_cast<uint16_t>(m.vertexCount());
      const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      for (const auto& c : corners) {
        float p[3];
        for (int i = 0; i < 3; ++i) p[i] = 0.5f * (n[i] + c[0] * u[i] + c[1] * v[i]);
        vertex(m, p[0], p[1], p[2], n[0], n[1], n[2]);
      }
      m.indices.insert(m.indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base,
                                         uint16_t(base + 2), uint16_t(base + 3)});
    }
  }
  return m;
}

MeshData makeSphere(int rings, int segments) {
  rings = std::max(rings, 2);
  segments = std::max(segments, 3);
  MeshData m;
  for (int i = 0; i <= rings; ++i) {
    float phi = kPi * static_cast<float>(i) / static_cast<float>(rings);  // 0 at the top
    // The last column repeats the first one's place, so the quads below need no wrap-around.
    for (int j = 0; j <= segments; ++j) {
      float theta = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
      float x = std::sin(phi) * std::cos(theta), y = std::cos(phi),
            z = std::sin(phi) * std::sin(theta);
      vertex(m, x, y, z, x, y, z);
    }
  }
  int row = segments + 1;
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      // a and c lie on ring i, b and d below them. With 4 segments a row is 5, so i = 1, j = 2
      // gives a = 7, b = 12, c = 8, d = 13.
      auto a = static_cast<uint16_t>(i * row + j), b = static_cast<uint16_t>(a + row),
           c = static_cast<uint16_t>(a + 1), d = static_cast<uint16_t>(b + 1);
      m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
    }
  return m;
}

MeshData makeCylinder(int segments) {
  segments = std::max(segments, 3);
  MeshData m;
  for (int j = 0; j <= segments; ++j) {
    float theta = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
    float x = std::cos(theta), z = std::sin(theta);
    vertex(m, x, -0.5f, z, x, 0, z);
    vertex(m, x, 0.5f, z, x, 0, z);
  }
  for (int j = 0; j < segments; ++j) {
    // Vertices come in bottom and top pairs: j = 1 gives a = 2 and c = 4 below, b = 3 and d = 5
    // above.
    auto a = static_cast<uint16_t>(2 * j), b = static_cast<uint16_t>(a + 1),
         c = static_cast<uint16_t>(a + 2), d = static_cast<uint16_t>(a + 3);
    m.indices.insert(m.indices.end(), {a, b, c, b, d, c});
  }
  return m;
}

MeshData makeGroundQuad() {
  MeshData m;
  for (auto [x, z] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}})
    vertex(m, x, 0, z, 0, 1, 0);
  // The corners run clockwise seen from above, so each triangle takes them in reverse to face up.
  m.indices = {0, 2, 1, 0, 3, 2};
  return m;
}

}  // namespace platform
