/*
 * Holds the portable float functions to the C library within one ulp, to C's edge cases, and to
 * fixed digests of their exact bits, and holds the rotation helpers to glm. unaryCases() feeds
 * both the range test and the edge-case test; sweep() supplies the inputs and ulpsBetween() turns
 * two results into a distance. Closeness and sameness are separate claims: a function can stay
 * within one ulp of the system's and still miss its digest, because digest() folds in every result
 * bit. The tests share no state, so they can run in any order.
 */
#include "maths/portable_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "maths/portable_rotation.h"

namespace {

using Unary = std::function<float(float)>;
// One function under test beside the C library's own. The range must stay where an ulp distance
// makes sense: exp stops at 88 because the result near 89 exceeds the largest float.
struct UnaryCase {
  std::string name;
  Unary portable;
  Unary system;
  float from, to;  // the range the accuracy sweep covers
};

// The system side is wrapped in lambdas because std::sin and its kin are overloaded, and an
// overloaded name cannot be turned into a std::function by itself.
std::vector<UnaryCase> unaryCases() {
  return {
      {"sin", maths::sin, [](float x) { return std::sin(x); }, -1000.f, 1000.f},
      {"cos", maths::cos, [](float x) { return std::cos(x); }, -1000.f, 1000.f},
      {"tan", maths::tan, [](float x) { return std::tan(x); }, -10.f, 10.f},
      {"asin", maths::asin, [](float x) { return std::asin(x); }, -1.f, 1.f},
      {"acos", maths::acos, [](float x) { return std::acos(x); }, -1.f, 1.f},
      {"atan", maths::atan, [](float x) { return std::atan(x); }, -100.f, 100.f},
      {"exp", maths::exp, [](float x) { return std::exp(x); }, -103.f, 88.f},
      {"log", maths::log, [](float x) { return std::log(x); }, 1e-30f, 1e30f},
  };
}

// Floats between a and b, counted along the number line (both finite, same meaning for -0/+0).
int64_t ulpsBetween(float a, float b) {
  // A negative float's bits, read as an integer, grow as the value falls, so they are mirrored: -0
  // has the bits of INT32_MIN and maps to 0, and the smallest negative subnormal maps to -1. The
  // work is done in 64 bits because two floats of opposite sign can lie more than INT32_MAX steps
  // apart.
  auto ordered = [](float f) {
    const int32_t i = std::bit_cast<int32_t>(f);
    return i < 0 ? int64_t{std::numeric_limits<int32_t>::min()} - i : int64_t{i};
  };
  return std::llabs(ordered(a) - ordered(b));
}

// `count` inputs across [from, to]: evenly spread, plus every power of two between (where
// reductions and polynomials change their behaviour), plus small numbers near zero.
std::vector<float> sweep(float from, float to, int count) {
  std::vector<float> xs;
  for (int i = 0; i <= count; ++i)
    xs.push_back(from + (to - from) * (static_cast<float>(i) / static_cast<float>(count)));
  // For log's range the even points lie about 5e24 apart, so apart from the first point the powers
  // of two are what covers the small inputs.
  for (int e = -40; e <= 40; ++e)
    for (float sign : {-1.f, 1.f}) {
      const float x = sign * std::ldexp(1.f, e);
      if (x >= from && x <= to) {
        xs.push_back(x);
        // Stepping towards zero gives the float just inside the power of two, which for asin and
        // acos keeps the neighbour of 1 within their domain.
        xs.push_back(std::nextafter(x, 0.f));
      }
    }
  return xs;
}

TEST(PortableMath, WithinOneUlpOfTheCLibraryAcrossEachRange) {
  for (const UnaryCase& c : unaryCases()) {
    int64_t worst = 0;
    float worstAt = 0;
    for (float x : sweep(c.from, c.to, 200000)) {
      const float ours = c.portable(x), theirs = c.system(x);
      // A NaN has no place on the number line, so NaN-ness must agree before any distance is
      // taken.
      ASSERT_EQ(std::isnan(ours), std::isnan(theirs)) << c.name << "(" << x << ")";
      if (std::isnan(ours)) continue;
      const int64_t d = ulpsBetween(ours, theirs);
      if (d > worst) worst = d, worstAt = x;
    }
    EXPECT_LE(worst, 1) << c.name << " is " << worst << " ulps off at " << worstAt;
  }
}

// With 401 even points and the powers of two up to 32, each function sees several hundred values
// squared. The pow bases run from 0 to 5 and the exponents from -10 to 10.
TEST(PortableMath, TwoArgumentFunctionsWithinOneUlpOfTheCLibrary) {
  const std::vector<float> values = sweep(-50.f, 50.f, 400);
  int64_t worstAtan2 = 0, worstPow = 0;
  for (float y : values)
    for (float x : values) {
      worstAtan2 = std::max(worstAtan2, ulpsBetween(maths::atan2(y, x), std::atan2(y, x)));
      const float base = std::fabs(x) / 10.f;  // pow of a positive base, every exponent
      const float p = maths::pow(base, y / 5.f), q = std::pow(base, y / 5.f);
      ASSERT_EQ(std::isnan(p), std::isnan(q)) << "pow(" << base << ", " << y / 5.f << ")";
      if (!std::isnan(p)) worstPow = std::max(worstPow, ulpsBetween(p, q));
    }
  EXPECT_LE(worstAtan2, 1);
  EXPECT_LE(worstPow, 1);
}

// The edges of each function, as C defines them: the same value, sign of zero and NaN-ness as
// the C library.
TEST(PortableMath, SpecialValuesAsCDefinesThem) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float edges[] = {0.f,  -0.f, 1.f,  -1.f, inf,   -inf,  nan,    0.5f,   -0.5f,  2.f,
                         -2.f, 3.f,  -3.f, 89.f, -89.f, 200.f, -200.f, 1e-40f, -1e-40f};
  // Plain == would call 0 and -0 equal and NaN unequal to itself, so the sign bit and NaN are
  // compared separately.
  auto same = [](float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
  };
  for (const UnaryCase& c : unaryCases())
    for (float x : edges) {
      const float ours = c.portable(x), theirs = c.system(x);
      // Finite nonzero results may be one ulp off; a zero, infinity or NaN must match exactly. For
      // example exp(89) overflows to infinity and exp(-200) becomes 0, so both take the strict
      // branch.
      if (std::isfinite(theirs) && theirs != 0.f && std::isfinite(ours))
        EXPECT_LE(ulpsBetween(ours, theirs), 1) << c.name << "(" << x << ")";
      else
        EXPECT_TRUE(same(ours, theirs))
            << c.name << "(" << x << ") = " << ours << ", not " << theirs;
    }
  for (float y : edges)
    for (float x : edges) {
      const float a = maths::atan2(y, x), b = std::atan2(y, x);
      if (std::isfinite(b) && b != 0.f)
        EXPECT_LE(ulpsBetween(a, b), 1) << "atan2(" << y << ", " << x << ")";
      else
        EXPECT_TRUE(same(a, b)) << "atan2(" << y << ", " << x << ") = " << a << ", not " << b;
      const float p = maths::pow(x, y), q = std::pow(x, y);
      if (std::isfinite(q) && q != 0.f)
        EXPECT_LE(ulpsBetween(p, q), 1) << "pow(" << x << ", " << y << ")";
      else
        EXPECT_TRUE(same(p, q)) << "pow(" << x << ", " << y << ") = " << p << ", not " << q;
    }
}

// The point of these functions: the same bits from the same inputs on every CPU. The digests
// were taken on x86-64; the arm64 suite (under qemu) must give them too.
uint64_t digest(const std::function<float(float)>& f, float from, float to) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a over the results' bit patterns
  for (int i = 0; i <= 100000; ++i) {
    const float x = from + (to - from) * (static_cast<float>(i) / 100000.f);
    // Takes a whole 32-bit result per round and wraps modulo 2^64. The order, the number of
    // samples and the formula for x all shape the digest, so changing any of them invalidates the
    // expected values below.
    h = (h ^ std::bit_cast<uint32_t>(f(x))) * 1099511628211ull;
  }
  return h;
}

// The two-argument functions are reduced to one variable: atan2(x, 1 - x) passes through x = 1,
// where its second argument changes sign, and pow fixes the base at 1.5.
TEST(PortableMath, SameBitsOnEveryCpu) {
  struct Expected {
    std::string name;
    std::function<float(float)> f;
    float from, to;
    uint64_t digest;
  };
  const Expected expected[] = {
      {"sin", maths::sin, -100.f, 100.f, 10278838652996536871ull},
      {"cos", maths::cos, -100.f, 100.f, 3802246700507853855ull},
      {"tan", maths::tan, -3.f, 3.f, 783238771683832442ull},
      {"asin", maths::asin, -1.f, 1.f, 7207064057931263693ull},
      {"acos", maths::acos, -1.f, 1.f, 10873160576184708772ull},
      {"atan", maths::atan, -20.f, 20.f, 13771218200484162220ull},
      {"atan2", [](float x) { return maths::atan2(x, 1.f - x); }, -5.f, 5.f,
       1827987592058206652ull},
      {"exp", maths::exp, -20.f, 20.f, 3557241523008303708ull},
      {"log", maths::log, 0.001f, 1000.f, 7941266986291788358ull},
      {"pow", [](float x) { return maths::pow(1.5f, x); }, -30.f, 30.f, 10109696009250615697ull},
  };
  for (const Expected& e : expected) EXPECT_EQ(digest(e.f, e.from, e.to), e.digest) << e.name;
}

// The rotation helpers are glm's formulas on the portable functions.
TEST(PortableRotation, MatchesGlmToFloatPrecision) {
  const glm::vec3 axes[] = {{0, 1, 0}, {1, 0, 0}, glm::normalize(glm::vec3(1, -2, 0.5f))};
  // Compares component by component, so q and -q count as different even though they are the same
  // rotation; the helpers must give glm's sign too.
  auto near = [](glm::quat a, glm::quat b) {
    return std::fabs(a.w - b.w) < 1e-6f && std::fabs(a.x - b.x) < 1e-6f &&
           std::fabs(a.y - b.y) < 1e-6f && std::fabs(a.z - b.z) < 1e-6f;
  };
  for (float angle : {-7.f, -1.5f, 0.f, 0.3f, 3.14159f, 10.f})
    for (glm::vec3 axis : axes) {
      EXPECT_TRUE(near(maths::angleAxis(angle, axis), glm::angleAxis(angle, axis))) << angle;
      const glm::vec3 euler = axis * angle;
      EXPECT_TRUE(near(maths::fromEuler(euler), glm::quat(euler))) << angle;
      // At angle -7 about the first axis the dot product of a and b is about -0.90, so slerp's
      // turn to the shorter way round is covered as well.
      const glm::quat a = glm::angleAxis(0.2f, axes[0]), b = glm::angleAxis(angle, axis);
      for (float t : {0.f, 0.25f, 1.f})
        EXPECT_TRUE(near(maths::slerp(a, b, t), glm::slerp(a, b, t))) << angle << " " << t;
    }
}

}  // namespace
