// The vibrations of play: a short tick for a shot fired, a stronger buzz for a hit taken, and a
// pattern for a kill, at the player's "Vibration" level (stored -1 off, unset or 1 light, 2
// strong). The app's services play them where a vibrator or a rumbling pad exists.
#pragma once

#include <cstdint>

namespace engine {
class Engine;
}

namespace fps {

enum class Feel { Shot, Hit, Kill };

constexpr const char* kVibrationKey = "Vibration";

// The level the store holds: 0 off, 1 light, 2 strong.
int32_t vibrationLevel(engine::Engine& engine);
// Asks for the feel at the player's level; nothing while vibration is off.
void vibrate(engine::Engine& engine, Feel feel);

}  // namespace fps
