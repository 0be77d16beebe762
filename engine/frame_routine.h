// Routines that run across frames, as C++20 coroutines:
//   co_await NextFrame{};              resume at the next frame
//   co_await WaitSeconds{0.5f};        seconds of scaled time (stands still at time scale 0)
//   co_await WaitRealSeconds{2.f};     seconds of real time
//   co_await WaitUntil{[&]{ ... }};    every frame until the condition holds
// The first step runs inside the call that starts the routine. A routine belongs to the object
// of the script that started it and is never resumed once that object is switched off.
#pragma once

#include <coroutine>
#include <cstddef>
#include <exception>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

enum class WaitKind { None, NextFrame, Scaled, Real, Until };

// A wait's condition, never allocating: either a small callable held inline (a lambda of
// references and plain values, up to kInlineBytes), or a reference to one that outlives the wait
// (WaitUntil's own, in the routine's frame, which any capture may have).
class WaitCondition {
 public:
  static constexpr size_t kInlineBytes = 32;

  WaitCondition() = default;
  template <class F>
  requires(!std::is_same_v<std::decay_t<F>, WaitCondition> && std::is_invocable_r_v<bool, F&>)
      WaitCondition(F f) {  // NOLINT: made implicitly from a lambda, as a std::function was
    static_assert(sizeof(F) <= kInlineBytes && alignof(F) <= alignof(std::max_align_t),
                  "a condition held in a WaitRequest must be small: use WaitUntil for more");
    static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>,
                  "a condition held in a WaitRequest must be plain: use WaitUntil for more");
    ::new (static_cast<void*>(storage_)) F(f);
    call_ = [](const void* self) {
      return static_cast<bool>((*static_cast<F*>(const_cast<void*>(self)))());
    };
  }
  // Refers to `f`, which must live until the wait is over.
  template <class F>
  static WaitCondition refer(F& f) {
    WaitCondition c;
    c.referTo(f);
    return c;
  }
  // The same in place: only the reference is written (a wait's suspend does this every frame).
  template <class F>
  void referTo(F& f) {
    target_ = &f;
    call_ = [](const void* self) {
      return static_cast<bool>((*static_cast<F*>(const_cast<void*>(self)))());
    };
  }

  explicit operator bool() const { return call_ != nullptr; }
  // The call and its argument, for a caller that keeps them while the condition stays put (the
  // frame's resume pass, which then reaches the condition without going through this object).
  using Call = bool (*)(const void*);
  Call call() const { return call_; }
  const void* self() const { return target_ ? target_ : storage_; }
  void reset() {
    call_ = nullptr;
    target_ = nullptr;
  }
  bool operator()() const { return call_(target_ ? target_ : storage_); }

 private:
  alignas(std::max_align_t) unsigned char storage_[kInlineBytes] = {};
  const void* target_ = nullptr;
  bool (*call_)(const void*) = nullptr;
};

struct WaitRequest {
  WaitKind kind = WaitKind::None;
  double seconds = 0;
  WaitCondition condition;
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
  void await_suspend(FrameRoutine::Handle h) noexcept { h.promise().wait = request; }
  void await_resume() const noexcept {}
};
}  // namespace detail

namespace detail {
// Writes only what a timed wait needs into the promise: the cheapest suspend there is.
template <WaitKind K>
struct TimedWait {
  double seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(FrameRoutine::Handle h) const noexcept {
    WaitRequest& w = h.promise().wait;
    w.kind = K;
    w.seconds = seconds;
    w.condition.reset();
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

struct NextFrame : detail::TimedWait<WaitKind::NextFrame> {};
struct WaitSeconds : detail::TimedWait<WaitKind::Scaled> {
  explicit WaitSeconds(double s) : TimedWait{s} {}
};
struct WaitRealSeconds : detail::TimedWait<WaitKind::Real> {
  explicit WaitRealSeconds(double s) : TimedWait{s} {}
};
// Every frame until the condition holds. The condition stays in the routine's frame while it
// waits, so a capture of any size costs no allocation.
template <class F>
struct WaitUntil {
  explicit WaitUntil(F c) : condition(std::move(c)) {}
  F condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(FrameRoutine::Handle h) noexcept {
    WaitRequest& w = h.promise().wait;
    w.kind = WaitKind::Until;
    w.seconds = 0;
    if constexpr (std::is_constructible_v<bool, F&>) {
      if (!static_cast<bool>(condition)) {  // an empty std::function: nothing to wait for
        w.condition.reset();
        return;
      }
    }
    w.condition.referTo(condition);
  }
  void await_resume() const noexcept {}
};

}  // namespace engine
