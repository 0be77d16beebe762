// The saved sound switches of a gameplay scene: its music object and its sound-effects object
// are on exactly when "Music" and "SoundEffects" read 0.
#pragma once

#include <cstdint>

#include "engine/scene_object.h"

namespace missions {

inline void applySoundSwitches(engine::SceneObject* backgroundMusic,
                               engine::SceneObject* soundEffects, int32_t musicPrefs,
                               int32_t soundEffectsPrefs) {
  if (backgroundMusic) backgroundMusic->setActive(musicPrefs == 0);
  if (soundEffects) soundEffects->setActive(soundEffectsPrefs == 0);
}

}  // namespace missions
