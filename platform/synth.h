// The game's sounds, made from their names: no sound files ship with the game. Each name picks a
// recipe by the words in it ("click", "headshot", "heal", "fire", "music", ...); a name no recipe
// knows gets a short tone whose pitch comes from a hash of the name, so it is still told apart.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Whether the name asks for music: a soft passage meant to be looped seamlessly.
bool isMusicClip(const std::string& name);

// Mono samples in [-1, 1] at `sampleRate`. The same name, length and rate always give the same
// samples. `seconds` is the clip's own length, used by the recipes without a length of their own.
std::vector<float> synthesiseClip(const std::string& name, float seconds, int sampleRate);

}  // namespace platform
