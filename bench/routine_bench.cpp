// One frame routine's suspend and resume, for every kind of wait, against a bare C++20 coroutine
// resumed in a loop. Allocations are counted by a replaced operator new: a resume and a wait
// must allocate nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <coroutine>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/scene_script.h"

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// GCC takes the replaced pair for a mismatch of new and free; it is the pair itself.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace {

// Asleep: a routine waiting an hour, never due while measured: its figure is what a frame costs
// each routine that only waits.
enum class Wait { NextFrame, Seconds, RealSeconds, UntilSmall, UntilLarge, Asleep };

class Waiter : public engine::SceneScript {
 public:
  Wait wait = Wait::NextFrame;
  void Start() override { StartRoutine(wait == Wait::NextFrame ? Frames() : Loop(wait)); }
  // The body of the bare baseline, with the engine's wait.
  static engine::FrameRoutine Frames() {
    long frames = 0;
    for (;;) {
      ++frames;
      co_await engine::NextFrame{};
    }
  }
  // The wait is a copy: the routine's frame is all a resume touches, as in the bare baseline.
  static engine::FrameRoutine Loop(Wait wait) {
    // More than 16 bytes of capture: the case that used to allocate.
    double a = 1, b = 2, c = 3;
    long frames = 0;
    for (;;) {
      ++frames;
      switch (wait) {
        case Wait::NextFrame:
          co_await engine::NextFrame{};
          break;
        case Wait::Seconds:
          co_await engine::WaitSeconds{0.0};
          break;
        case Wait::RealSeconds:
          co_await engine::WaitRealSeconds{0.0};
          break;
        case Wait::UntilSmall:
          co_await engine::WaitUntil{[&frames] { return frames > 0; }};
          break;
        case Wait::UntilLarge:
          co_await engine::WaitUntil{[&frames, a, b, c] { return frames > 0 && a + b < c + 1; }};
          break;
        case Wait::Asleep:
          co_await engine::WaitSeconds{3600.0};
          break;
      }
    }
  }
};

// A frame with range(1) routines (and nothing else): the figure is the time per routine.
void BM_RoutineResume(benchmark::State& state) {
  const int kRoutines = static_cast<int>(state.range(1));
  static std::once_flag once;
  std::call_once(once, [] { engine::Registry::get().add<Waiter>("BenchWaiter"); });
  engine::Engine eng;
  const Wait wait = static_cast<Wait>(state.range(0));
  eng.registerScene("Bench", [wait, kRoutines](engine::Scene& s, std::string&) {
    for (int i = 0; i < kRoutines; ++i) s.createObject("o").addComponent<Waiter>().wait = wait;
    return true;
  });
  eng.loadScene("Bench");
  eng.runFrames(3);
  long before = g_allocations.load();
  engine::Scene& scene = *eng.scene();
  engine::Time& time = eng.time();
  for (auto _ : state) {
    time.advance(1.0 / 60.0);  // only the clock: the rest of the frame is not measured here
    scene.resumeRoutines();
  }
  state.counters["allocs_per_resume"] = static_cast<double>(g_allocations.load() - before) /
                                        (static_cast<double>(state.iterations()) * kRoutines);
  state.counters["ns_per_resume"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRoutines,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResume)
    ->ArgNames({"wait", "routines"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {100, 1000}})
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The baseline: a bare coroutine, suspended at every step and resumed in a loop.
struct Bare {
  struct promise_type {
    Bare get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  std::coroutine_handle<promise_type> h;
};

Bare bareLoop(long& n) {
  for (;;) {
    ++n;
    co_await std::suspend_always{};
  }
}

void BM_BareCoroutineResume(benchmark::State& state) {
  const int kRoutines = static_cast<int>(state.range(0));
  long n = 0;
  std::vector<Bare> all;
  for (int i = 0; i < kRoutines; ++i) all.push_back(bareLoop(n));
  for (auto _ : state)
    for (Bare& b : all) b.h.resume();
  benchmark::DoNotOptimize(n);
  for (Bare& b : all) b.h.destroy();
  state.counters["ns_per_resume"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRoutines,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareCoroutineResume)
    ->ArgName("routines")
    ->Arg(100)
    ->Arg(1000)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
