/*
 * Lets an effect sound through only when the saved switch is 0, which an unset key also reads as.
 */
#include "fps/effect_sound.h"

#include "engine/audio.h"
#include "engine/engine.h"

namespace fps {

bool effectSoundsOn(const engine::SceneObject& at) {
  return at.scene().engine().store().getInt("SoundEffects") == 0;
}

void playEffect(engine::SceneObject& at, const engine::AudioClip* clip) {
  if (!clip || !effectSoundsOn(at)) return;
  // Without a source the effect is dropped and nothing is logged.
  if (auto* source = at.getComponentInParent<engine::AudioSource>()) source->PlayOneShot(clip);
}

}  // namespace fps
