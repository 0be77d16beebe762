/*
 * Turns the stored level into a pulse: the level scales its strength, the feel alone sets its
 * pattern.
 */
#include "fps/haptic_feel.h"

#include "engine/engine.h"

namespace fps {

int32_t vibrationLevel(engine::Engine& engine) {
  int32_t v = engine.store().getInt(kVibrationKey);
  // 0 and anything above 2 also count as light.
  return v < 0 ? 0 : v == 2 ? 2 : 1;
}

void vibrate(engine::Engine& engine, Feel feel) {
  int32_t level = vibrationLevel(engine);
  if (level == 0) return;
  // Strong doubles the light strength (to the motor's full power at most).
  float k = level == 2 ? 2.f : 1.f;
  engine::HapticPulse p;
  switch (feel) {
    case Feel::Shot:
      p = {"shot", 0.2f * k, {30}};
      break;
    case Feel::Hit:
      p = {"hit", 0.5f * k, {120}};
      break;
    case Feel::Kill:
      p = {"kill", 0.4f * k, {60, 50, 60, 50, 140}};
      break;
  }
  // Strong Hit lands exactly on 1 (0.5 * 2); a larger base strength would be cut here.
  if (p.strength > 1.f) p.strength = 1.f;
  engine.app().vibrate(p);
}

}  // namespace fps
