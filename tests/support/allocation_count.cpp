// The global allocation functions of a test program, replaced by ones that count each
// allocation on its thread and hand it to malloc (see allocation_count.h).
#include "tests/support/allocation_count.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {
// Per thread, so what the audio thread or a driver's helper thread allocates is not counted
// against the frame being measured. A plain integer: no constructor runs for it on a new thread.
thread_local int64_t t_allocations = 0;

void* allocate(std::size_t n) {
  ++t_allocations;
  return std::malloc(n ? n : 1);
}
void* allocate(std::size_t n, std::align_val_t a) {
  ++t_allocations;
  std::size_t align = std::max(static_cast<std::size_t>(a), sizeof(void*));
  void* p = nullptr;
  return posix_memalign(&p, align, n ? n : 1) == 0 ? p : nullptr;
}
template <typename... A>
void* allocateOrThrow(A... a) {
  if (void* p = allocate(a...)) return p;
  throw std::bad_alloc();
}
}  // namespace

// Every form, so that what one form allocates another frees (libraries call the nothrow ones).
void* operator new(std::size_t n) {
  return allocateOrThrow(n);
}
void* operator new[](std::size_t n) {
  return allocateOrThrow(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return allocate(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
  return allocateOrThrow(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return allocateOrThrow(n, a);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(n, a);
}
// GCC takes the replaced pairs for a mismatch of new and free; they are the pairs themselves.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace test_support {

int64_t allocationsOnThisThread() {
  return t_allocations;
}

}  // namespace test_support
