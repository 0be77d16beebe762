// What the portable float functions cost against the C library's: each function over 1,024
// inputs of the range the game calls it with, the C library's figure beside it as the baseline.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "maths/portable_math.h"

namespace {

// Evenly spaced samples over the half-open range: `from` is included, `to` is never reached. For
// -10 to 10 the step is 20/1024, about 0.0195, and the last value about 9.98.
std::vector<float> inputs(float from, float to) {
  std::vector<float> xs(1024);
  for (size_t i = 0; i < xs.size(); ++i)
    xs[i] = from + (to - from) * static_cast<float>(i) / static_cast<float>(xs.size());
  return xs;
}

// Both sides are called through a pointer, as neither can be inlined here anyway.
void unary(benchmark::State& state, float (*f)(float), float from, float to) {
  // Built before the timed loop, so making the inputs is not measured.
  const std::vector<float> xs = inputs(from, to);
  for (auto _ : state)
    for (float x : xs) benchmark::DoNotOptimize(f(x));
  // One iteration is a pass over all 1,024 inputs, so the rate counts single calls.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(xs.size()));
}

// Pairs the two ranges index by index: (-20, 0.1) first, (0, 2.55) at 512. The second argument
// stays positive, so atan2 sees only the right half-plane and pow only positive bases.
void binary(benchmark::State& state, float (*f)(float, float)) {
  const std::vector<float> ys = inputs(-20.f, 20.f), xs = inputs(0.1f, 5.f);
  for (auto _ : state)
    for (size_t i = 0; i < xs.size(); ++i) benchmark::DoNotOptimize(f(ys[i], xs[i]));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(xs.size()));
}

// The float argument selects the float overload, so the baseline is single precision too.
float libSin(float x) {
  return std::sin(x);
}
float libCos(float x) {
  return std::cos(x);
}
float libTan(float x) {
  return std::tan(x);
}
float libAcos(float x) {
  return std::acos(x);
}
float libAtan(float x) {
  return std::atan(x);
}
float libExp(float x) {
  return std::exp(x);
}
float libAtan2(float y, float x) {
  return std::atan2(y, x);
}
float portableAtan2(float y, float x) {
  return maths::atan2(y, x);
}
// Swaps the arguments, making x the base, and scales y to an exponent from -2 to just under 2.
float powArgs(float y, float x) {
  return maths::pow(x, y / 10.f);
}
// Repeats powArgs' swap and division, so both rows carry the same extra work.
float libPowArgs(float y, float x) {
  return std::pow(x, y / 10.f);
}

BENCHMARK_CAPTURE(unary, sin, maths::sin, -10.f, 10.f);
BENCHMARK_CAPTURE(unary, sin_libc, libSin, -10.f, 10.f);
BENCHMARK_CAPTURE(unary, cos, maths::cos, -10.f, 10.f);
BENCHMARK_CAPTURE(unary, cos_libc, libCos, -10.f, 10.f);
BENCHMARK_CAPTURE(unary, tan, maths::tan, -0.8f, 0.8f);
BENCHMARK_CAPTURE(unary, tan_libc, libTan, -0.8f, 0.8f);
// Spans acos's whole domain except 1 itself.
BENCHMARK_CAPTURE(unary, acos, maths::acos, -1.f, 1.f);
BENCHMARK_CAPTURE(unary, acos_libc, libAcos, -1.f, 1.f);
BENCHMARK_CAPTURE(unary, atan, maths::atan, -10.f, 10.f);
BENCHMARK_CAPTURE(unary, atan_libc, libAtan, -10.f, 10.f);
BENCHMARK_CAPTURE(unary, exp, maths::exp, -10.f, 10.f);
BENCHMARK_CAPTURE(unary, exp_libc, libExp, -10.f, 10.f);
BENCHMARK_CAPTURE(binary, atan2, portableAtan2);
BENCHMARK_CAPTURE(binary, atan2_libc, libAtan2);
BENCHMARK_CAPTURE(binary, pow, powArgs);
BENCHMARK_CAPTURE(binary, pow_libc, libPowArgs);

}  // namespace
