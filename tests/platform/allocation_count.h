// How many times this test program has called operator new, on any thread: the program replaces
// the global allocation functions with counting ones (allocation_count_test.cpp).
#pragma once

#include <cstdint>

namespace platform_test {

int64_t allocationsSoFar();

}  // namespace platform_test
