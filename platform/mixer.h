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

  // Writes `frames` frames of `channels` interleaved floats: the sum of the voices times
  // `masterVolume`, clipped to [-1, 1]; silence when nothing plays. Finished one-shots are removed.
  void mix(float* out, size_t frames, int channels);

  float masterVolume = 1.f;
  size_t voiceCount() const;

 private:
  struct Voice {
    Samples samples;
    size_t position = 0;
    float volume = 1.f;
    const void* loopSource = nullptr;  // null for a one-shot
  };
  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
};

}  // namespace platform
