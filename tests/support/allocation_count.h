// How many times the calling thread has called operator new. A test program that links
// tests/support/allocation_count.cpp has its global allocation functions replaced by ones that
// count and hand on to malloc (which the sanitizers still watch); a test takes the difference
// around the code that must allocate nothing.
#pragma once

#include <cstdint>

namespace test_support {

int64_t allocationsOnThisThread();

}  // namespace test_support
