// What the platform gives the game besides the scene: input, app services, randomness, log.
#pragma once

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace engine {

enum class Key {
  Escape,
  Forward,
  Backward,
  Left,
  Right,
  Jump,
  Fire,
  Use,
  Reload,
  Switch,
  Run,
  Heal,  // presses the mission's heal button
  Aim,   // held: the weapon is raised to the eye
  Count
};

// An on-screen control where a thumb works the player: its name ("stick", "look", "fire",
// "reload", "jump", "use", "switch", "heal", "pause") and its rectangle in pixels from the bottom
// left {x, y, width, height}.
struct TouchControl {
  std::string name;
  glm::vec4 rect{0.f};
  glm::vec2 centre() const { return {rect.x + rect.z * 0.5f, rect.y + rect.w * 0.5f}; }
  bool contains(glm::vec2 p) const {
    return p.x >= rect.x && p.x < rect.x + rect.z && p.y >= rect.y && p.y < rect.y + rect.w;
  }
};

// The floating move stick as the thumb holds it, in pixels, for drawing.
struct TouchStick {
  bool held = false;
  glm::vec2 origin{0.f};  // where the thumb landed
  glm::vec2 knob{0.f};    // where it is now, within `radius` of the origin
  float radius = 0.f;
};

// Pixels of the screen's edges that notches and rounded corners cover.
struct SafeArea {
  float left = 0, right = 0, top = 0, bottom = 0;
};

class Input {
 public:
  bool getKey(Key k) const { return held_[static_cast<int>(k)]; }
  void setKey(Key k, bool down) { held_[static_cast<int>(k)] = down; }
  // Look input of this frame (degrees), set by the platform or a test.
  glm::vec2 look{0.f};
  glm::vec2 move{0.f};  // on-screen stick, -1..1
  bool run = false;     // the stick is pushed past its ring

  // The scene's on-screen controls, published every frame by the script that draws them; empty
  // where a scene has none. Touches go to the game's buttons first, then to these.
  std::vector<TouchControl> touchControls;
  const TouchControl* touchControl(const std::string& name) const {
    for (const TouchControl& c : touchControls)
      if (c.name == name) return &c;
    return nullptr;
  }
  TouchStick stick;
  SafeArea safeArea;
  float controlScale = 1.f;  // the player's size of the on-screen controls (the stick's reach)
  bool padInUse = false;     // a game controller played last: the touch controls hide
  // The gyroscope's turn as the screen sees it, radians a second: x turns right, y looks up. Kept
  // from one reading to the next; the player turns by it over each frame's game time.
  glm::vec2 gyro{0.f};
  bool gyroPresent = false;  // the phone or a pad has a gyroscope: its settings show
  bool mouseLook = false;    // this frame's look came from the captured mouse (no aim assist)

 private:
  bool held_[static_cast<int>(Key::Count)] = {};
};

// Random numbers for the game, seedable so that tests and driver scripts repeat exactly.
class Random {
 public:
  explicit Random(uint32_t seed = 1) : gen_(seed) {}
  void seed(uint32_t s) { gen_.seed(s); }
  // An integer in [a, b); a when the range is empty.
  int32_t range(int32_t a, int32_t b) {
    if (b <= a) return a;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
    return static_cast<int32_t>(a + static_cast<int64_t>(gen_() % span));
  }
  float value() { return static_cast<float>(gen_() >> 8) / static_cast<float>(1u << 24); }
  float range(float a, float b) { return a + (b - a) * value(); }
  glm::vec3 insideUnitSphere() {
    for (;;) {
      // Braces: the three draws land on x, y, z in that order on every compiler (the order of
      // evaluating a call's arguments is unspecified, and GCC takes them right to left on x86-64).
      glm::vec3 p{range(-1.f, 1.f), range(-1.f, 1.f), range(-1.f, 1.f)};
      if (glm::dot(p, p) <= 1.f) return p;
    }
  }

 private:
  std::mt19937 gen_;
};

#ifndef FPS_APP_IDENTIFIER
#define FPS_APP_IDENTIFIER "com.fpsgame.mobile"  // the build's setting (CMake FPS_APP_IDENTIFIER)
#endif

// One vibration the game asked for: a kind ("shot", "hit", "kill"), a strength 0..1, and the
// lengths in milliseconds of its steps, buzzing and resting by turns (one step for a plain pulse).
struct HapticPulse {
  std::string kind;
  float strength = 0.f;
  std::vector<int> steps;
};

// Services of the application around the game. The platform plugs in the real ones; headless,
// they only record what was asked.
class AppServices {
 public:
  virtual ~AppServices() = default;
  virtual void openURL(const std::string& url) { openedUrls.push_back(url); }
  // Records the pulse; the platform's services also play it on the phone's vibrator and the pads'
  // rumble, where there are any.
  // Only the driver takes them, so the record keeps the latest kPulsesKept (older halves are
  // forgotten) instead of growing for as long as a window plays.
  virtual void vibrate(const HapticPulse& pulse) {
    if (pulses.size() >= kPulsesKept)
      pulses.erase(pulses.begin(), pulses.begin() + kPulsesKept / 2);
    pulses.push_back(pulse);
  }
  static constexpr size_t kPulsesKept = 256;
  std::vector<HapticPulse> pulses;  // since the driver last took them
  virtual void quit() { quitRequested = true; }
  std::string identifier = FPS_APP_IDENTIFIER;
  int sleepTimeout = -2;  // -1 never sleep, -2 system setting
  bool quitRequested = false;
  std::vector<std::string> openedUrls;
};

// The developer log: plain lines, no levels.
class Log {
 public:
  void write(const std::string& line) {
    lines_.push_back(line);
    if (echo) echo(line);
  }
  std::vector<std::string> take() { return std::exchange(lines_, {}); }
  const std::vector<std::string>& lines() const { return lines_; }
  std::function<void(const std::string&)> echo;

 private:
  std::vector<std::string> lines_;
};

}  // namespace engine
