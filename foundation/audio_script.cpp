#include "foundation/audio_script.h"

#include "engine/audio.h"
#include "engine/engine.h"

namespace foundation {

AudioScript* AudioScript::instance = nullptr;

AudioScript::~AudioScript() {
  if (instance == this) instance = nullptr;
}

void AudioScript::Awake() {
  instance = this;
}

void AudioScript::play(const engine::AudioClip* clip) {
  // Looked up at every call: the scene may add or replace the source.
  auto* source = object().getComponent<engine::AudioSource>();
  if (!source) {
    engine().log().write("AudioScript on " + object().path() + " has no AudioSource to play on");
    return;
  }
  source->PlayOneShot(clip);
}

void AudioScript::PlayClickSound() {
  play(clickSound);
}
void AudioScript::PlaySettingsClickSound() {
  play(SettingsClick);
}
void AudioScript::PlayHeadShotSound() {
  play(headShotSound);
}
void AudioScript::PlayHealPlayerSound() {
  play(healPlayerSound);
}
void AudioScript::PlayPickupHealthSound() {
  play(pickupHealthSound);
}
void AudioScript::PlayLevelCompleteSound() {
  play(levelCompleteClip);
}
void AudioScript::playLevelFailedSound() {
  play(LevelFailedClip);
}

}  // namespace foundation
