/*
 * Plays one vibration pattern at a time without blocking the frame: play stores it and starts its
 * first step at once, then later calls to update start the following steps as they fall due, and
 * buzz sends the odd-numbered buzzes' strength and length to both the haptic device, if open, and
 * the pads.
 */
#include "platform/haptics.h"

#include <algorithm>
#include <utility>

#include "platform/gamepads.h"

namespace platform {

HapticPlayer::HapticPlayer(Gamepads& pads, std::function<void(const std::string&)> report)
    : pads_(pads) {
  initialised_ = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
  if (!initialised_ || SDL_NumHaptics() < 1) return;
  haptic_ = SDL_HapticOpen(0);
  if (haptic_ && SDL_HapticRumbleInit(haptic_) != 0) {
    if (report) report(std::string("the vibrator cannot rumble: ") + SDL_GetError());
    SDL_HapticClose(haptic_);
    haptic_ = nullptr;
  }
}

HapticPlayer::~HapticPlayer() {
  if (haptic_) SDL_HapticClose(haptic_);
  if (initialised_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

void HapticPlayer::play(const engine::HapticPulse& pulse) {
  playing_ = pulse;
  step_ = 0;
  due_ = std::chrono::steady_clock::now();
  update();
}

void HapticPlayer::update() {
  auto now = std::chrono::steady_clock::now();
  while (step_ < playing_.steps.size() && now >= due_) {
    int ms = std::clamp(playing_.steps[step_], 0, 2000);
    // Even steps buzz, odd ones rest.
    if (step_ % 2 == 0) buzz(playing_.strength, ms);
    // Counts on from the due time, not from now, so a late frame does not stretch the pattern:
    // steps of 100, 50 and 100 ms fall due at 0, 100 and 150 ms.
    due_ += std::chrono::milliseconds(ms);
    ++step_;
  }
}

void HapticPlayer::buzz(float strength, int ms) {
  strength = std::clamp(strength, 0.f, 1.f);
  if (haptic_) SDL_HapticRumblePlay(haptic_, strength, static_cast<Uint32>(ms));
  pads_.rumble(strength, ms);
}

}  // namespace platform
