/*
 * Opens a float output device through SDL and fills it from a mixer that SDL's audio thread drains
 * through the callback. Play and loop calls synthesise a clip on first use and hand the mixer a
 * shared sample buffer. They need open to have succeeded, since it settles the rate clips are made
 * at.
 */
#include "platform/sdl_audio.h"

#include "platform/synth.h"

namespace platform {

SdlAudio::~SdlAudio() {
  if (device_) SDL_CloseAudioDevice(device_);  // waits for a running callback to return
  if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::open(std::string& error) {
  if (device_) return true;
  if (!initialised_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = SDL_GetError();
      return false;
    }
    // Stays set if the device then fails to open, so a retry skips this step and the destructor
    // still quits the subsystem once.
    initialised_ = true;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudio::callback;
  want.userdata = this;
  // Only rate and channel count may differ from the request; SDL converts the format, so the
  // callback can rely on floats.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (!device_) {
    error = SDL_GetError();
    return false;
  }
  rate_ = have.freq > 0 ? have.freq : 48000;
  channels_ = have.channels > 0 ? have.channels : 2;
  mixer_.setMasterVolume(0.8f);
  // SDL opens devices paused, so the callback first runs after rate_ and channels_ are set.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudio::callback(void* self, Uint8* stream, int bytes) {
  auto* a = static_cast<SdlAudio*>(self);
  SDL_memset(stream, 0, static_cast<size_t>(bytes));
  // For example, 8192 bytes are 2048 floats, or 1024 stereo frames.
  size_t floats = static_cast<size_t>(bytes) / sizeof(float);
  a->mixer_.mix(reinterpret_cast<float*>(stream), floats / static_cast<size_t>(a->channels_),
                a->channels_);
}

Mixer::Samples SdlAudio::samplesOf(const engine::AudioClip& clip) {
  Mixer::Samples& slot = clips_[clip.name];
  if (!slot)
    slot =
        std::make_shared<const std::vector<float>>(synthesiseClip(clip.name, clip.seconds, rate_));
  return slot;
}

void SdlAudio::playOneShot(const engine::AudioClip& clip, float volume) {
  if (device_) mixer_.playOneShot(samplesOf(clip), volume);
}

void SdlAudio::startLoop(const void* source, const engine::AudioClip& clip, float volume) {
  if (device_) mixer_.startLoop(source, samplesOf(clip), volume);
}

void SdlAudio::stopLoop(const void* source) {
  if (device_) mixer_.stopLoop(source);
}

void SdlAudio::setPaused(bool paused) {
  if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

}  // namespace platform
