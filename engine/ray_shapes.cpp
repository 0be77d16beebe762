/*
 * Solves for the distance to a box, sphere or capsule directly, without stepping along the ray.
 * The box narrows an interval of distances axis by axis, the sphere solves a quadratic, and the
 * capsule tries its side before using the sphere for its ends. Sphere and capsule leave `t`
 * unwritten on a miss.
 */
#include "engine/ray_shapes.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine::ray_shapes {

bool box(const glm::vec3& o, const glm::vec3& d, const glm::vec3& half, float& enter, float& leave,
         glm::vec3& normal) {
  enter = -INFINITY;
  leave = INFINITY;
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    // Nearly parallel to this pair of faces: dividing could give infinity or NaN, so the start's
    // position alone decides.
    if (std::abs(d[i]) < 1e-12f) {
      if (o[i] < -half[i] || o[i] > half[i]) return false;
      continue;
    }
    float t1 = (-half[i] - o[i]) / d[i];
    float t2 = (half[i] - o[i]) / d[i];
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > enter) {
      enter = t1;
      axis = i;
    }
    leave = std::min(leave, t2);
  }
  if (leave < std::max(enter, 0.f)) return false;
  normal = -d;
  if (enter >= 0.f && axis >= 0) {
    normal = glm::vec3(0.f);
    normal[axis] = d[axis] > 0 ? -1.f : 1.f;
  }
  return true;
}

bool sphere(const glm::vec3& o, const glm::vec3& d, const glm::vec3& centre, float r, float& t) {
  glm::vec3 oc = o - centre;
  float c = glm::dot(oc, oc) - r * r;
  if (c <= 0.f) return false;  // starts inside
  float b = glm::dot(oc, d);
  float disc = b * b - c;
  // With c > 0 both roots share a sign, so b > 0 puts both behind the start. From 5 away, aimed at
  // the centre with r = 2: c = 21, b = -5, disc = 4, t = 3.
  if (b > 0.f || disc < 0.f) return false;
  t = std::max(0.f, -b - std::sqrt(disc));
  return true;
}

bool capsule(const glm::vec3& o, const glm::vec3& d, const glm::vec3& a, const glm::vec3& b,
             float r, float& t) {
  glm::vec3 ba = b - a, oa = o - a;
  float baba = glm::dot(ba, ba);
  if (baba < 1e-12f) return sphere(o, d, a, r, t);
  float k = std::clamp(glm::dot(oa, ba) / baba, 0.f, 1.f);
  glm::vec3 q = a + ba * k - o;
  if (glm::dot(q, q) <= r * r) return false;  // starts inside
  // The side: a cylinder about the axis, between the ends.
  float bard = glm::dot(ba, d), baoa = glm::dot(ba, oa), rdoa = glm::dot(d, oa);
  float oaoa = glm::dot(oa, oa);
  float qa = baba - bard * bard;
  float qb = baba * rdoa - baoa * bard;
  float qc = baba * oaoa - baoa * baoa - r * r * baba;
  float h = qb * qb - qa * qc;
  if (qa > 1e-12f && h >= 0.f) {
    float side = (-qb - std::sqrt(h)) / qa;
    float y = baoa + side * bard;
    // y runs from 0 at a to baba at b. The capsule lies within the endless cylinder, so no round
    // end can be entered before this point.
    if (side >= 0.f && y > 0.f && y < baba) {
      t = side;
      return true;
    }
  }
  // The round ends.
  bool hit = false;
  float ts = 0.f;
  if (sphere(o, d, a, r, ts)) {
    t = ts;
    hit = true;
  }
  if (sphere(o, d, b, r, ts) && (!hit || ts < t)) {
    t = ts;
    hit = true;
  }
  return hit;
}

}  // namespace engine::ray_shapes
