/*
 * Turns finger events into engine input. down() gives a finger one control and records it in
 * fingers_, move() acts on the recorded kind, and up() removes the record and lets go of what it
 * held. Buttons go through keys_ under a number of the finger's own and are then applied to
 * input_, while the stick and the look swipe write to input_ directly. The height last given to
 * down() scales both the stick's radius and the look speed.
 */
#include "platform/touch_controls.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/input.h"

namespace platform {

namespace {

struct HeldControl {
  const char* name;
  engine::Key key;
};
// Checked before the look and stick areas, which lie under them.
constexpr HeldControl kHeldControls[] = {
    {"fire", engine::Key::Fire}, {"reload", engine::Key::Reload}, {"jump", engine::Key::Jump},
    {"use", engine::Key::Use},   {"switch", engine::Key::Switch}, {"aim", engine::Key::Aim}};

}  // namespace

// Hands out -1000, -1001 and so on down to -101000, then starts again at -1000.
int TouchControls::nextKeySource() {
  // Sources only need to differ among the fingers held at once.
  if (nextSource_ < kFirstSource - 100000) nextSource_ = kFirstSource;
  return nextSource_--;
}

bool TouchControls::down(int64_t finger, glm::vec2 p, glm::vec2 screen, bool canLook) {
  // A second down for a finger still held lets go of its old control first; overwriting the record
  // would leave that key pressed or the stick held.
  if (fingers_.count(finger)) up(finger);
  if (screen.y > 0) screenHeight_ = screen.y;
  Finger f;
  f.last = p;
  for (const HeldControl& c : kHeldControls) {
    const engine::TouchControl* spot = input_.touchControl(c.name);
    if (!spot || !spot->contains(p)) continue;
    f.kind = Kind::Key;
    f.keySource = nextKeySource();
    keys_.press(f.keySource, c.key);
    keys_.applyTo(input_);
    fingers_[finger] = f;
    return true;
  }
  if (const engine::TouchControl* look = input_.touchControl("look"); look && look->contains(p)) {
    // No record is made here, so later move() and up() calls for this finger do nothing.
    if (!canLook) return false;
    f.kind = Kind::Look;
    fingers_[finger] = f;
    return true;
  }
  if (const engine::TouchControl* stick = input_.touchControl("stick");
      stick && stick->contains(p)) {
    // One thumb walks; a second finger on the stick's side does nothing until it lifts.
    bool walking = std::any_of(fingers_.begin(), fingers_.end(),
                               [](const auto& e) { return e.second.kind == Kind::Stick; });
    f.kind = walking ? Kind::Inert : Kind::Stick;
    fingers_[finger] = f;
    if (!walking) {
      input_.stick.held = true;
      input_.stick.origin = p;
      float scale =
          std::isfinite(input_.controlScale) ? std::clamp(input_.controlScale, 0.5f, 2.f) : 1.f;
      // At 720 pixels high and scale 1 the radius is 0.11 x 720 = 79.2 pixels. A scale of 5 counts
      // as 2, and one that is not finite as 1.
      input_.stick.radius = kStickRadius * screenHeight_ * scale;
      updateStick(p);
    }
    return true;
  }
  return false;
}

void TouchControls::move(int64_t finger, glm::vec2 p) {
  auto it = fingers_.find(finger);
  if (it == fingers_.end()) return;
  Finger& f = it->second;
  glm::vec2 delta = p - f.last;
  f.last = p;
  switch (f.kind) {
    case Kind::Stick:
      updateStick(p);
      break;
    case Kind::Look:
    case Kind::Key:
      // The fire and sights buttons look too: a thumb on one drags the view as the look area does.
      if (f.kind == Kind::Look || keys_.heldBy(f.keySource) == engine::Key::Fire ||
          keys_.heldBy(f.keySource) == engine::Key::Aim)
        input_.look += delta / screenHeight_ * kLookDegreesPerScreen;
      break;
    case Kind::Inert:
      break;
  }
}

void TouchControls::up(int64_t finger) {
  auto it = fingers_.find(finger);
  if (it == fingers_.end()) return;
  // Copied because erase() destroys the record, and the kind and key source are still needed after
  // it.
  Finger f = it->second;
  fingers_.erase(it);
  if (f.kind == Kind::Stick) releaseStick();
  if (f.kind == Kind::Key) {
    keys_.release(f.keySource);
    keys_.applyTo(input_);
  }
}

void TouchControls::releaseAll() {
  while (!fingers_.empty()) up(fingers_.begin()->first);
}

void TouchControls::updateStick(glm::vec2 p) {
  engine::TouchStick& s = input_.stick;
  float radius = std::max(s.radius, 1.f);
  glm::vec2 offset = p - s.origin;
  float length = glm::length(offset);
  if (!std::isfinite(length)) {
    releaseStick();
    return;
  }
  // With a radius of 100, a thumb 200 pixels from the origin is past the leash of 160, so the
  // origin moves 40 pixels towards it and the direction stays the same.
  if (length > kStickLeash * radius) {
    s.origin = p - offset / length * (kStickLeash * radius);
    offset = p - s.origin;
    length = kStickLeash * radius;
  }
  glm::vec2 dir = length > 0 ? offset / length : glm::vec2(0.f);
  float k = length / radius;
  // Rescaled so that the push grows from 0 at the dead zone's edge instead of jumping: k = 0.15
  // gives 0, 0.575 gives 0.5, and 1 or more gives 1.
  float push = k < kDeadZone ? 0.f : std::min(1.f, (k - kDeadZone) / (1.f - kDeadZone));
  input_.move = dir * push;
  input_.run = k >= kRunBeyond;
  s.knob = s.origin + dir * std::min(length, radius);
}

void TouchControls::releaseStick() {
  input_.stick.held = false;
  input_.move = glm::vec2(0.f);
  input_.run = false;
}

}  // namespace platform
