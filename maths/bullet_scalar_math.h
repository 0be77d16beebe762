// Forced into every file that compiles Bullet's sources or includes its headers in the bundled
// build (cmake/bundled.cmake): Bullet's btSin, btAtan2 and the rest call the C library's float
// functions by name, and these macros send those calls to the portable ones, so that the
// physics gives the same bits on every CPU. The C headers come first so that their declarations
// are not touched.
#pragma once

#ifdef __cplusplus
#include <math.h>

#include <cmath>

#include "maths/portable_math.h"

#define sinf(x) ::maths::sin(x)
#define cosf(x) ::maths::cos(x)
#define tanf(x) ::maths::tan(x)
#define asinf(x) ::maths::asin(x)
#define acosf(x) ::maths::acos(x)
#define atanf(x) ::maths::atan(x)
#define atan2f(y, x) ::maths::atan2(y, x)
#define expf(x) ::maths::exp(x)
#define logf(x) ::maths::log(x)
#define powf(x, y) ::maths::pow(x, y)
#endif
