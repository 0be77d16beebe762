/*
 * Plays the game's short effect sounds: each public handler passes its own clip field to one
 * private routine, which finds the audio source and starts the clip. Awake publishes the object
 * through the static pointer and the destructor withdraws it, so callers have to test the pointer
 * before they use it.
 */
#include "foundation/audio_script.h"

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/reflection.h"

namespace foundation {

AudioScript* AudioScript::instance = nullptr;

AudioScript::~AudioScript() {
  // Only the board that holds the pointer clears it: if board B woke after board A, destroying A
  // leaves the pointer at B.
  if (instance == this) instance = nullptr;
}

void AudioScript::Awake() {
  instance = this;
}

void AudioScript::play(const engine::AudioClip* clip) {
  // Looked up at every call: the scene may add or replace the source.
  auto* source = object().getComponent<engine::AudioSource>();
  if (!source) {
    // Written at every call without a source, as no flag remembers an earlier report.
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

void reflect(engine::ClassBuilder<AudioScript>& c) {
  // These strings are the names used from outside, so renaming a member must leave its string as
  // it is, uneven capitals included.
  c.field("headShotSound", &AudioScript::headShotSound)
      .field("clickSound", &AudioScript::clickSound)
      .field("healPlayerSound", &AudioScript::healPlayerSound)
      .field("pickupHealthSound", &AudioScript::pickupHealthSound)
      .field("SettingsClick", &AudioScript::SettingsClick)
      .field("levelCompleteClip", &AudioScript::levelCompleteClip)
      .field("LevelFailedClip", &AudioScript::LevelFailedClip)
      .handler("PlayClickSound", &AudioScript::PlayClickSound)
      .handler("PlaySettingsClickSound", &AudioScript::PlaySettingsClickSound)
      .handler("PlayHeadShotSound", &AudioScript::PlayHeadShotSound)
      .handler("PlayHealPlayerSound", &AudioScript::PlayHealPlayerSound)
      .handler("PlayPickupHealthSound", &AudioScript::PlayPickupHealthSound)
      .handler("PlayLevelCompleteSound", &AudioScript::PlayLevelCompleteSound)
      .handler("playLevelFailedSound", &AudioScript::playLevelFailedSound);
}

}  // namespace foundation
