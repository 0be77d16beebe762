// Sums the playing sounds into the output buffer. One-shots overlap freely and end by themselves;
// loops (music) run per source until that source stops them. The audio thread calls mix() while
// the game thread adds and stops voices, so every call takes the mixer's lock.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class Mixer {
 public:
  using Samples = std::shared_ptr<const std::vector<float>>;  // mono, shared between voices

  // Beyond this many voices a new one-shot is dropped, which keeps the audio callback's work
  // bounded; a running sound is never cut to make room.
  static constexpr size_t kMaxVoices = 64;

  // Starts the samples once, on top of everything playing.
  void playOneShot(Samples samples, float volume);
  // Starts looping the samples for `source`, replacing the loop it had (never two at once).
  void startLoop(const void* source, Samples samples, float volume);
  void stopLoop(const void* source);
  void stopAll();

  // Writes `frames` frames of `channels` interleaved floats: the sum of the voices times the
  // master volume, clipped to [-1, 1]; silence when nothing plays. Finished one-shots are removed.
  void mix(float* out, size_t frames, int channels);

  // The gain over every voice, from 0 to 4 (1 leaves the voices as they are); a value outside
  // that range is clamped and one that is not a number mutes.
  void setMasterVolume(float volume);
  float masterVolume() const;
  size_t voiceCount() const;

 private:
  struct Voice {
    Samples samples;
    size_t position = 0;
    float volume = 1.f;
    const void* loopSource = nullptr;  // null for a one-shot
  };
  mutable std::mutex mutex_;  // guards everything below
  std::vector<Voice> voices_;
  float masterVolume_ = 1.f;
};

}  // namespace platform
