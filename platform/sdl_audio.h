// The game's sound output on SDL audio: the engine's clips are synthesised from their names at the
// device's rate and mixed by a Mixer in the audio callback.
#pragma once

#include <SDL.h>

#include <map>
#include <string>

#include "engine/audio.h"
#include "platform/mixer.h"

namespace platform {

class SdlAudio final : public engine::AudioBackend {
 public:
  SdlAudio() = default;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  ~SdlAudio() override;

  // Opens the default output device; false with the reason when there is none. Until it is open
  // every call below does nothing, so the game simply goes on silent.
  bool open(std::string& error);
  bool isOpen() const { return device_ != 0; }
  int sampleRate() const { return rate_; }

  void playOneShot(const engine::AudioClip& clip, float volume) override;
  void startLoop(const void* source, const engine::AudioClip& clip, float volume) override;
  void stopLoop(const void* source) override;
  // Holds the whole output still (the app in the background) or lets it go on.
  void setPaused(bool paused);

 private:
  static void callback(void* self, Uint8* stream, int bytes);
  Mixer::Samples samplesOf(const engine::AudioClip& clip);

  SDL_AudioDeviceID device_ = 0;
  bool initialised_ = false;  // this object started SDL's audio subsystem
  int rate_ = 48000;
  int channels_ = 2;
  Mixer mixer_;
  std::map<std::string, Mixer::Samples> clips_;  // synthesised once per name
};

}  // namespace platform
