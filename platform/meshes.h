// The shapes the renderer draws, built in code: a unit box, sphere and open cylinder (a capsule is
// a cylinder with two spheres). Triangles wind counter-clockwise seen from outside, normals point
// out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct MeshData {
  std::vector<float> vertices;  // x, y, z, nx, ny, nz per vertex
  std::vector<uint16_t> indices;
  size_t vertexCount() const { return vertices.size() / 6; }
};

MeshData makeBox();                            // 1 x 1 x 1, centred on the origin
MeshData makeSphere(int rings, int segments);  // radius 1
MeshData makeCylinder(int segments);           // radius 1, height 1 along Y, no caps
MeshData makeGroundQuad();                     // 1 x 1 in the XZ plane, facing up

}  // namespace platform
