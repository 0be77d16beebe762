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
#include <cstdint>
#include <exception>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

enum class WaitKind { None, NextFrame, Scaled, Real, Until };

// A wait's condition held inline, never allocating: a small callable (a lambda of references
// and plain values, up to kInlineBytes). WaitUntil keeps a condition of any size in the routine's
// frame instead.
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

  explicit operator bool() const { return call_ != nullptr; }
  // The call and its argument, for a caller that keeps them while the condition stays put (the
  // frame's resume pass, which then reaches the condition without going through this object).
  using Call = bool (*)(const void*);
  Call call() const { return call_; }
  const void* self() const { return storage_; }
  void reset() { call_ = nullptr; }
  bool operator()() const { return call_(storage_); }

 private:
  alignas(std::max_align_t) unsigned char storage_[kInlineBytes] = {};
  bool (*call_)(const void*) = nullptr;
};

// A wait described as data (what WaitAwaiter takes; the named waits below write theirs directly).
struct WaitRequest {
  WaitKind kind = WaitKind::None;
  double seconds = 0;
  WaitCondition condition;
};

// What a suspended routine waits for, as its promise holds it: the wait as asked for (`kind`,
// `seconds`), and the same in the form the frame's resume pass uses without a branch per kind: a
// clock, and how far past its now at the suspend the routine is due (`after`: minus infinity for
// the next frame). A condition has a clock of its own (kUntil), which tells the pass to ask it
// every frame. The clock is kEnded once the routine has returned or thrown.
enum : uint32_t { kScaledClock = 0, kRealClock = 1, kUntil = 2, kEnded = 3 };
// (What the pass reads right after a step comes first in its pair of fields: a suspend writes a
// pair in one store, and a read from where a store begins is served from it at once.)
struct SuspendedWait {
  uint32_t clock = kScaledClock;
  WaitKind kind = WaitKind::None;
  double after = -std::numeric_limits<double>::infinity();
  double seconds = 0;
  WaitCondition::Call condition = nullptr;
  const void* conditionSelf = nullptr;
};

class FrameRoutine {
 public:
  struct promise_type {
    SuspendedWait wait;
    std::exception_ptr error;
    FrameRoutine get_return_object() {
      return FrameRoutine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept {
      wait.clock = kEnded;
      return {};
    }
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
constexpr double kNextFrame = -std::numeric_limits<double>::infinity();
inline void writeWait(SuspendedWait& w, WaitKind kind, uint32_t clock, double seconds, double after,
                      WaitCondition::Call condition = nullptr,
                      const void* conditionSelf = nullptr) {
  w.kind = kind;
  w.clock = clock;
  w.seconds = seconds;
  w.after = after;
  w.condition = condition;
  w.conditionSelf = conditionSelf;
}

// Any wait from its description; or what another routine's suspended step waits for, to wait
// for the same (its condition stays where it is, in that routine's frame). A described wait
// stays in this awaiter, in the routine's frame, for as long as the routine waits, so its
// condition is called where it is.
struct WaitAwaiter {
  WaitAwaiter(WaitRequest r) : request(r) {}  // NOLINT: made from a request, as it always was
  explicit WaitAwaiter(const SuspendedWait& w) : forwarded(w), forwarding(true) {}
  WaitRequest request;
  SuspendedWait forwarded;
  bool forwarding = false;
  bool await_ready() const noexcept { return false; }
  void await_suspend(FrameRoutine::Handle h) noexcept {
    SuspendedWait& w = h.promise().wait;
    if (forwarding) {
      w = forwarded;
      return;
    }
    const double s = request.seconds;
    switch (request.kind) {
      case WaitKind::Scaled:
        writeWait(w, WaitKind::Scaled, kScaledClock, s, s);
        break;
      case WaitKind::Real:
        writeWait(w, WaitKind::Real, kRealClock, s, s);
        break;
      case WaitKind::Until:
        // No condition: nothing to wait for but the frame.
        if (request.condition)
          writeWait(w, WaitKind::Until, kUntil, s, kNextFrame, request.condition.call(),
                    request.condition.self());
        else
          writeWait(w, WaitKind::Until, kScaledClock, s, kNextFrame);
        break;
      default:
        writeWait(w, request.kind, kScaledClock, s, kNextFrame);
        break;
    }
  }
  void await_resume() const noexcept {}
};

// Writes only what a timed wait needs into the promise: the cheapest suspend there is.
template <WaitKind K>
struct TimedWait {
  double seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(FrameRoutine::Handle h) const noexcept {
    if constexpr (K == WaitKind::Real)
      writeWait(h.promise().wait, K, kRealClock, seconds, seconds);
    else if constexpr (K == WaitKind::Scaled)
      writeWait(h.promise().wait, K, kScaledClock, seconds, seconds);
    else
      writeWait(h.promise().wait, K, kScaledClock, seconds, kNextFrame);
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
    SuspendedWait& w = h.promise().wait;
    if constexpr (std::is_constructible_v<bool, F&>) {
      if (!static_cast<bool>(condition)) {  // an empty std::function: nothing to wait for
        detail::writeWait(w, WaitKind::Until, kScaledClock, 0, detail::kNextFrame);
        return;
      }
    }
    detail::writeWait(w, WaitKind::Until, kUntil, 0, detail::kNextFrame, &call, &condition);
  }
  void await_resume() const noexcept {}

 private:
  static bool call(const void* self) {
    return static_cast<bool>((*static_cast<F*>(const_cast<void*>(self)))());
  }
};

}  // namespace engine
