// The shapes' triangles face outwards: the renderer culls back faces, so a triangle wound the
// wrong way is a hole in the world.
#include "platform/meshes.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

namespace {

TEST(Meshes, EveryTriangleFacesOutAlongItsNormals) {
  struct Case {
    const char* name;
    platform::MeshData mesh;
  };
  const Case cases[] = {{"box", platform::makeBox()},
                        {"sphere", platform::makeSphere(12, 20)},
                        {"cylinder", platform::makeCylinder(20)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto& v = c.mesh.vertices;
    ASSERT_FALSE(c.mesh.indices.empty());
    ASSERT_EQ(c.mesh.indices.size() % 3, 0u);
    auto pos = [&](uint16_t i) { return glm::vec3(v[i * 6], v[i * 6 + 1], v[i * 6 + 2]); };
    auto normal = [&](uint16_t i) { return glm::vec3(v[i * 6 + 3], v[i * 6 + 4], v[i * 6 + 5]); };
    int facingIn = 0, degenerate = 0;
    for (size_t t = 0; t < c.mesh.indices.size(); t += 3) {
      uint16_t a = c.mesh.indices[t], b = c.mesh.indices[t + 1], d = c.mesh.indices[t + 2];
      ASSERT_LT(std::max({a, b, d}), c.mesh.vertexCount());
      glm::vec3 face = glm::cross(pos(b) - pos(a), pos(d) - pos(a));
      if (glm::length(face) < 1e-7f) {
        ++degenerate;  // the sphere's poles
        continue;
      }
      glm::vec3 n = normal(a) + normal(b) + normal(d);
      if (glm::dot(face, n) <= 0 || glm::dot(face, pos(a)) <= 0) ++facingIn;
    }
    EXPECT_EQ(facingIn, 0);
    EXPECT_LT(degenerate, 41);  // at most one per segment at each pole
  }
}

}  // namespace
