#include "maths/portable_math.h"

#include <cmath>
#include <limits>

// Everything here is double arithmetic on exactly rounded operations (+ - * / sqrt) and exact
// ones (nearbyint, trunc, fmod, frexp, ldexp), so it does not depend on the CPU or its C library.
// The polynomials are truncated Taylor series on small reduced ranges, each term well below
// double's precision, which leaves an error far below a float's last bit.

namespace maths {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kSixthPi = 0.52359877559829887308;
constexpr double kSqrt3 = 1.73205080756887729353;
constexpr double kTanTwelfthPi = 0.26794919243112270647;  // 2 - sqrt(3)
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// pi/2 in two parts for reducing an argument: the first has only 33 significant bits, so
// k * kHalfPi1 is exact for every k the reduction meets below 2^20.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi1Tail = 6.07710050650619224932e-11;
// Beyond this the two-part reduction loses bits; such angles are first brought into one turn.
constexpr double kLargeAngle = 1.0e6;

// sin(r) and cos(r) for |r| <= pi/4.
double sinPoly(double r) {
  if (r == 0) return r;  // sin(-0) is -0, which r + r*r2*p would round to +0
  const double r2 = r * r;
  // -1/3!, 1/5!, ... -1/13!
  const double p =
      -1.0 / 6 + r2 * (1.0 / 120 +
                       r2 * (-1.0 / 5040 + r2 * (1.0 / 362880 + r2 * (-1.0 / 39916800 +
                                                                      r2 * (1.0 / 6227020800.0)))));
  return r + r * r2 * p;
}
double cosPoly(double r) {
  const double r2 = r * r;
  // -1/2!, 1/4!, ... 1/14!
  const double p =
      -1.0 / 2 +
      r2 * (1.0 / 24 +
            r2 * (-1.0 / 720 +
                  r2 * (1.0 / 40320 + r2 * (-1.0 / 3628800 + r2 * (1.0 / 479001600.0 +
                                                                   r2 * (-1.0 / 87178291200.0))))));
  return 1.0 + r2 * p;
}

// x = k * pi/2 + r with |r| <= pi/4 (a little more at large x); returns k mod 4.
int reduce(double x, double& r) {
  if (std::fabs(x) <= kPi / 4) {
    r = x;  // keeps the sign of zero
    return 0;
  }
  if (std::fabs(x) > kLargeAngle) x = std::fmod(x, 2 * kPi);
  const double k = std::nearbyint(x * (1.0 / kHalfPi));
  r = (x - k * kHalfPi1) - k * kHalfPi1Tail;
  const long long quadrant = static_cast<long long>(k);
  return static_cast<int>(((quadrant % 4) + 4) % 4);
}

// atan(a) for a >= 0, a possibly infinite.
double atanNonNegative(double a) {
  double offset = 0.0;
  bool fromHalfPi = false;
  if (a > 1.0) {  // atan(a) = pi/2 - atan(1/a)
    a = 1.0 / a;
    fromHalfPi = true;
  }
  if (a > kTanTwelfthPi) {  // atan(a) = pi/6 + atan((a*sqrt3 - 1) / (sqrt3 + a))
    a = (a * kSqrt3 - 1.0) / (kSqrt3 + a);
    offset = kSixthPi;
  }
  // |a| <= tan(pi/12): a - a^3/3 + a^5/5 - ... to a^31/31
  const double a2 = a * a;
  double sum = 0.0;
  for (int n = 15; n >= 1; --n) sum = a2 * ((n % 2 ? -1.0 : 1.0) / (2 * n + 1) + sum);
  const double result = offset + (a + a * sum);
  return fromHalfPi ? kHalfPi - result : result;
}

// atan2 for finite y, x not both zero (signs handled by the callers).
double atan2Finite(double y, double x) {
  double angle = atanNonNegative(std::fabs(y) / std::fabs(x));  // x == 0 gives inf: pi/2
  if (x < 0) angle = kPi - angle;
  return std::signbit(y) ? -angle : angle;
}

// e^z for z in about [-110, 110].
constexpr double kLn2 = 0.69314718055994530942;
constexpr double kLn2Hi = 6.93147180369123816490e-01;  // few bits: k * kLn2Hi is exact
constexpr double kLn2Lo = 1.90821492927058770002e-10;
double expReduced(double z) {
  const double k = std::nearbyint(z * (1.0 / kLn2));
  const double r = (z - k * kLn2Hi) - k * kLn2Lo;  // |r| <= ln2 / 2
  // 1 + r + r^2/2! + ... + r^13/13!
  double p = 1.0 / 6227020800.0;
  const double inverseFactorials[] = {1.0 / 479001600.0,
                                      1.0 / 39916800,
                                      1.0 / 3628800,
                                      1.0 / 362880,
                                      1.0 / 40320,
                                      1.0 / 5040,
                                      1.0 / 720,
                                      1.0 / 120,
                                      1.0 / 24,
                                      1.0 / 6,
                                      1.0 / 2,
                                      1.0,
                                      1.0};
  for (double c : inverseFactorials) p = c + r * p;
  return std::ldexp(p, static_cast<int>(k));
}

// ln(x) for finite x > 0.
double logPositive(double x) {
  int e = 0;
  double m = std::frexp(x, &e);  // x = m * 2^e, m in [0.5, 1)
  if (m < 0.70710678118654752440) {
    m *= 2.0;
    --e;
  }
  // ln(m) = 2 (s + s^3/3 + s^5/5 + ...), s = (m - 1) / (m + 1), |s| <= 0.172
  const double s = (m - 1.0) / (m + 1.0);
  const double s2 = s * s;
  double sum = 0.0;
  for (int n = 12; n >= 1; --n) sum = s2 * (1.0 / (2 * n + 1) + sum);
  return e * kLn2 + 2.0 * (s + s * sum);
}

// A double rounded to float, past the largest float as infinity (the plain conversion of such a
// value is undefined in C++).
float toFloat(double d) {
  constexpr double kRoundsToInfinity = 0x1.ffffffp127;  // the largest float plus half its step
  if (std::fabs(d) >= kRoundsToInfinity) return std::signbit(d) ? -kInf : kInf;
  return static_cast<float>(d);
}

bool isInteger(float y) {
  return std::trunc(y) == y;
}
bool isOddInteger(float y) {
  return isInteger(y) && std::fabs(y) < 16777216.f && std::fmod(y, 2.f) != 0.f;
}

}  // namespace

float sin(float x) {
  if (!std::isfinite(x)) return x - x;  // NaN
  double r = 0;
  switch (reduce(x, r)) {
    case 0:
      return static_cast<float>(sinPoly(r));
    case 1:
      return static_cast<float>(cosPoly(r));
    case 2:
      return static_cast<float>(-sinPoly(r));
    default:
      return static_cast<float>(-cosPoly(r));
  }
}

float cos(float x) {
  if (!std::isfinite(x)) return x - x;
  double r = 0;
  switch (reduce(x, r)) {
    case 0:
      return static_cast<float>(cosPoly(r));
    case 1:
      return static_cast<float>(-sinPoly(r));
    case 2:
      return static_cast<float>(-cosPoly(r));
    default:
      return static_cast<float>(sinPoly(r));
  }
}

float tan(float x) {
  if (!std::isfinite(x)) return x - x;
  double r = 0;
  const int quadrant = reduce(x, r);
  const double s = sinPoly(r), c = cosPoly(r);
  return toFloat(quadrant % 2 == 0 ? s / c : -c / s);
}

float atan(float x) {
  if (std::isnan(x)) return x;
  const double a = atanNonNegative(std::fabs(static_cast<double>(x)));
  return static_cast<float>(std::signbit(x) ? -a : a);
}

float atan2(float y, float x) {
  if (std::isnan(x) || std::isnan(y)) return x + y;
  if (y == 0.f) {
    // +-0 towards the positive side, +-pi towards the negative one (-0 counts as negative).
    if (std::signbit(x))
      return std::signbit(y) ? static_cast<float>(-kPi) : static_cast<float>(kPi);
    return y;
  }
  if (std::isinf(x) || std::isinf(y)) {
    double angle;
    if (std::isinf(y))
      angle = std::isinf(x) ? (x > 0 ? kPi / 4 : 3 * kPi / 4) : kHalfPi;
    else
      angle = x > 0 ? 0.0 : kPi;
    return static_cast<float>(std::signbit(y) ? -angle : angle);
  }
  return static_cast<float>(atan2Finite(y, x));
}

float asin(float x) {
  if (std::isnan(x)) return x;
  if (std::fabs(x) > 1.f) return kNaN;
  const double d = x;
  // 1 - d*d is exact in double for a float d near +-1, where it matters.
  return static_cast<float>(d == 0 ? d : atan2Finite(d, std::sqrt(1.0 - d * d)));
}

float acos(float x) {
  if (std::isnan(x)) return x;
  if (std::fabs(x) > 1.f) return kNaN;
  const double d = x;
  return static_cast<float>(atan2Finite(std::sqrt(1.0 - d * d), d));
}

float exp(float x) {
  if (std::isnan(x)) return x;
  if (x > 89.f) return kInf;   // e^88.73 is past the largest float
  if (x < -104.f) return 0.f;  // below half the smallest subnormal
  return toFloat(expReduced(x));
}

float log(float x) {
  if (std::isnan(x)) return x;
  if (x < 0.f) return kNaN;
  if (x == 0.f) return -kInf;
  if (std::isinf(x)) return x;
  return static_cast<float>(logPositive(x));
}

// The special cases of C's pow, then e^(y ln|x|) in double.
float pow(float x, float y) {
  if (y == 0.f || x == 1.f) return 1.f;
  if (std::isnan(x) || std::isnan(y)) return x + y;
  const bool oddY = isOddInteger(y);
  if (x == 0.f) {
    if (y < 0) return oddY ? std::copysign(kInf, x) : kInf;
    return oddY ? x : 0.f;
  }
  if (std::isinf(y)) {
    const float ax = std::fabs(x);
    if (ax == 1.f) return 1.f;
    return (ax > 1.f) == (y > 0) ? kInf : 0.f;
  }
  if (std::isinf(x)) {
    const float magnitude = y < 0 ? 0.f : kInf;
    return x < 0 && oddY ? -magnitude : magnitude;
  }
  if (x < 0 && !isInteger(y)) return kNaN;
  const double z = static_cast<double>(y) * logPositive(std::fabs(static_cast<double>(x)));
  double magnitude;
  if (z > 89.0)
    magnitude = kInf;
  else if (z < -104.0)
    magnitude = 0.0;
  else
    magnitude = expReduced(z);
  const float result = toFloat(magnitude);
  return x < 0 && oddY ? -result : result;
}

}  // namespace maths
