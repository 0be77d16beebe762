// The sound board of a scene: the game's short effect sounds, reached through `instance`. Every
// clip plays once on the audio source of the board's own object, on top of whatever plays.
#pragma once

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"

namespace engine {
struct AudioClip;
}

namespace foundation {

class AudioScript : public engine::SceneScript {
 public:
  // The board of the current scene, set at creation; the last one created wins.
  static AudioScript* instance;

  const engine::AudioClip* headShotSound = nullptr;
  const engine::AudioClip* clickSound = nullptr;
  const engine::AudioClip* healPlayerSound = nullptr;
  const engine::AudioClip* pickupHealthSound = nullptr;
  const engine::AudioClip* SettingsClick = nullptr;
  const engine::AudioClip* levelCompleteClip = nullptr;
  const engine::AudioClip* LevelFailedClip = nullptr;

  AudioScript() = default;
  AudioScript(const AudioScript&) = default;
  ~AudioScript() override;

  void Awake() override;

  void PlayClickSound();
  void PlaySettingsClickSound();
  void PlayHeadShotSound();
  void PlayHealPlayerSound();
  void PlayPickupHealthSound();
  void PlayLevelCompleteSound();
  void playLevelFailedSound();

 private:
  void play(const engine::AudioClip* clip);
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<AudioScript>& c);

}  // namespace foundation
