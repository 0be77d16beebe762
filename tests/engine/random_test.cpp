#include <gtest/gtest.h>

#include "engine/services.h"

namespace {

// A point in the unit sphere takes its three draws as x, y, z in that order, whatever order a
// compiler evaluates a call's arguments in, so one seed gives one point on every CPU.
TEST(Random, InsideUnitSphereDrawsItsAxesInOrder) {
  for (uint32_t seed : {1u, 2u, 77u}) {
    engine::Random sphere(seed), plain(seed);
    for (int n = 0; n < 50; ++n) {
      const glm::vec3 p = sphere.insideUnitSphere();
      glm::vec3 q;
      do {
        q.x = plain.range(-1.f, 1.f);
        q.y = plain.range(-1.f, 1.f);
        q.z = plain.range(-1.f, 1.f);
      } while (glm::dot(q, q) > 1.f);
      ASSERT_EQ(p, q) << "seed " << seed << ", point " << n;
    }
  }
}

}  // namespace
