// Routines that run across frames, as C++20 coroutines:
//   co_await NextFrame{};              resume at the next frame
//   co_await WaitSeconds{0.5f};        seconds of scaled time (stands still at time scale 0)
//   co_await WaitRealSeconds{2.f};     seconds of real time
//   co_await WaitUntil{[&]{ ... }};    every frame until the condition holds
// The first step runs inside the call that starts the routine. A routine belongs to the object
// of the script that started it and is never resumed once that object is switched off.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

enum class WaitKind { None, NextFrame, Scaled, Real, Until };

struct WaitRequest {
  WaitKind kind = WaitKind::None;
  double seconds = 0;
  std::function<bool()> condition;
};

class FrameRoutine {
 public:
  struct promise_type {
    WaitRequest wait;
    std::exception_ptr error;
    FrameRoutine get_return_object() {
      return FrameRoutine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  FrameRoutine() = default;
  explicit FrameRoutine(Handle h) : handle_(h) {}
  FrameRoutine(FrameRoutine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  FrameRoutine& operator=(FrameRoutine&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  FrameRoutine(const FrameRoutine&) = delete;
  FrameRoutine& operator=(const FrameRoutine&) = delete;
  ~FrameRoutine() { reset(); }

  Handle release() { return std::exchange(handle_, {}); }
  explicit operator bool() const { return bool(handle_); }

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

namespace detail {
struct WaitAwaiter {
  WaitRequest request;
  bool await_ready() const noexcept { return false; }
  void await_suspend(FrameRoutine::Handle h) { h.promise().wait = std::move(request); }
  void await_resume() const noexcept {}
};
}  // namespace detail

struct NextFrame : detail::WaitAwaiter {
  NextFrame() : WaitAwaiter{{WaitKind::NextFrame, 0, {}}} {}
};
struct WaitSeconds : detail::WaitAwaiter {
  explicit WaitSeconds(double s) : WaitAwaiter{{WaitKind::Scaled, s, {}}} {}
};
struct WaitRealSeconds : detail::WaitAwaiter {
  explicit WaitRealSeconds(double s) : WaitAwaiter{{WaitKind::Real, s, {}}} {}
};
struct WaitUntil : detail::WaitAwaiter {
  explicit WaitUntil(std::function<bool()> c) : WaitAwaiter{{WaitKind::Until, 0, std::move(c)}} {}
};

}  // namespace engine
