// The package's effect sounds (the guns of the player and the enemies). The player's
// sound-effects switch ("SoundEffects" 1 = off) silences them as it silences the sound board.
#pragma once

namespace engine {
struct AudioClip;
class SceneObject;
}  // namespace engine

namespace fps {

bool effectSoundsOn(const engine::SceneObject& at);
// Plays `clip` once on the audio source of `at` or above it, unless effects are off.
void playEffect(engine::SceneObject& at, const engine::AudioClip* clip);

}  // namespace fps
