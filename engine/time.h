// Game time (scaled by the global time scale) and real time, in seconds.
#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

class Time {
 public:
  float timeScale = 1.f;      // the global time scale; 0 freezes game time
  double time = 0;            // scaled seconds since the engine started
  double realTime = 0;        // real seconds since the engine started
  double deltaTime = 0;       // scaled seconds of the current frame
  double unscaledDeltaTime = 0;
  uint64_t frameCount = 0;

  void advance(double realDt) {
    if (!(realDt >= 0)) realDt = 0;  // negative or NaN: no time passes
    ++frameCount;
    unscaledDeltaTime = realDt;
    deltaTime = realDt * (timeScale > 0 ? timeScale : 0.f);
    realTime += realDt;
    time += deltaTime;
  }
};

// Where a frame's length comes from.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double nextFrameSeconds() = 0;
};

// Tests and the headless runner: every frame lasts the same.
class FixedStepClock final : public Clock {
 public:
  explicit FixedStepClock(double dt = 1.0 / 60.0) : dt_(dt) {}
  double nextFrameSeconds() override { return dt_; }

 private:
  double dt_;
};

// The window: the wall clock, with long stalls (a debugger, a suspended app) cut to 0.1 s.
class RealClock final : public Clock {
 public:
  double nextFrameSeconds() override {
    auto now = std::chrono::steady_clock::now();
    double dt = started_ ? std::chrono::duration<double>(now - last_).count() : 0.0;
    started_ = true;
    last_ = now;
    return dt > 0.1 ? 0.1 : dt;
  }

 private:
  bool started_ = false;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace engine
