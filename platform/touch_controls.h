// The thumbs' controls on the spots the scene publishes (engine::Input::touchControls): a floating
// move stick where the left thumb lands, swipe-to-look on the right, a hold-to-fire button that
// also looks while dragged, and buttons held for reload, jump, use and weapon switch. Any number
// of fingers at once; each keeps the control it went down on until it lifts.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <map>

#include "engine/services.h"

namespace platform {

class HeldKeys;

class TouchControls {
 public:
  static constexpr float kStickRadius = 0.11f;  // of the screen's height
  static constexpr float kDeadZone = 0.15f;     // of the radius: a resting thumb does not walk
  static constexpr float kRunBeyond = 1.3f;     // radii: a stick pushed this far runs
  static constexpr float kStickLeash = 1.6f;    // radii: further, the stick follows the thumb
  // Degrees a swipe across the screen's whole height turns the view (before the player's own
  // sensitivity).
  static constexpr float kLookDegreesPerScreen = 180.f;

  TouchControls(engine::Input& input, HeldKeys& keys) : input_(input), keys_(keys) {}

  // A finger went down at `p` (pixels from the bottom left of a screen of `screen` pixels). Takes
  // it when a control lies there; the look area only when `canLook` (the desktop's mouse clicks
  // there to take the pointer back instead).
  bool down(int64_t finger, glm::vec2 p, glm::vec2 screen, bool canLook = true);
  void move(int64_t finger, glm::vec2 p);
  void up(int64_t finger);
  void releaseAll();
  bool holds(int64_t finger) const { return fingers_.count(finger) > 0; }

 private:
  enum class Kind { Stick, Look, Key, Inert };
  struct Finger {
    Kind kind = Kind::Inert;
    glm::vec2 last{0.f};
    int keySource = 0;
  };
  void updateStick(glm::vec2 p);
  void releaseStick();
  int nextKeySource();

  engine::Input& input_;
  HeldKeys& keys_;
  std::map<int64_t, Finger> fingers_;
  float screenHeight_ = 720.f;
  int nextSource_ = kFirstSource;
  static constexpr int kFirstSource = -1000;  // below the mouse's; scancodes are never negative
};

}  // namespace platform
