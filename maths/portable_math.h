// Float functions that give the same bits on every CPU and C library.
//
// The C libraries' float trigonometry differs in the last bit between x86-64 and arm64 (and
// Android's differs again), and one bit is enough for two runs of the same play to drift apart.
// These are computed in double precision from +, -, *, / and sqrt only (which IEEE 754 rounds
// exactly), with polynomials of our own, and rounded once to float. Built with
// -ffp-contract=off, nothing is fused, so every CPU takes the same steps. They agree with the
// C library to within one unit in the last place.
//
// The simulation calls these instead of std::sin and the rest; maths/portable_rotation.h has
// glm's rotation helpers on top of them.
#pragma once

namespace maths {

float sin(float x);
float cos(float x);
float tan(float x);
float asin(float x);  // NaN outside [-1, 1]
float acos(float x);  // NaN outside [-1, 1]
float atan(float x);
float atan2(float y, float x);
float exp(float x);
float log(float x);
float pow(float x, float y);

}  // namespace maths
