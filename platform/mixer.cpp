/*
 * One locked list of voices is shared: the game's calls add, replace or remove entries, and mix()
 * walks the list, moves each voice's read position on and adds its samples to every channel.
 * One-shots leave the list when their samples run out, while loops rewind and stay until they are
 * stopped or replaced.
 */
#include "platform/mixer.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
float safeVolume(float v) {
  return std::isfinite(v) ? std::clamp(v, 0.f, 4.f) : 0.f;
}
}  // namespace

void Mixer::playOneShot(Samples samples, float volume) {
  if (!samples || samples->empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (voices_.size() >= kMaxVoices) return;
  voices_.push_back(Voice{std::move(samples), 0, safeVolume(volume), nullptr});
}

void Mixer::startLoop(const void* source, Samples samples, float volume) {
  // Refusing empty samples here is what lets mix() read position 0 right after a rewind.
  if (!source || !samples || samples->empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  for (Voice& v : voices_)
    if (v.loopSource == source) {
      // Replacing in place keeps one loop per source and restarts from the first sample.
      v = Voice{std::move(samples), 0, safeVolume(volume), source};
      return;
    }
  voices_.push_back(Voice{std::move(samples), 0, safeVolume(volume), source});
}

void Mixer::stopLoop(const void* source) {
  if (!source) return;
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(voices_, [source](const Voice& v) { return v.loopSource == source; });
}

void Mixer::stopAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  voices_.clear();
}

void Mixer::setMasterVolume(float volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  masterVolume_ = safeVolume(volume);
}

float Mixer::masterVolume() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return masterVolume_;
}

size_t Mixer::voiceCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return voices_.size();
}

void Mixer::mix(float* out, size_t frames, int channels) {
  if (!out || channels <= 0) return;
  size_t ch = static_cast<size_t>(channels);
  std::fill(out, out + frames * ch, 0.f);
  std::lock_guard<std::mutex> lock(mutex_);
  for (Voice& v : voices_) {
    const std::vector<float>& s = *v.samples;
    for (size_t f = 0; f < frames; ++f) {
      if (v.position >= s.size()) {
        if (!v.loopSource) break;
        // The rewind happens inside the buffer: a loop of 3 samples fills 5 frames as 0, 1, 2, 0,
        // 1.
        v.position = 0;
      }
      float x = s[v.position++] * v.volume;
      for (size_t c = 0; c < ch; ++c) out[f * ch + c] += x;
    }
  }
  // Judged by position, since a one-shot ending exactly with the buffer never reaches the break
  // above.
  std::erase_if(voices_,
                [](const Voice& v) { return !v.loopSource && v.position >= v.samples->size(); });
  const float gain = masterVolume_;
  for (size_t i = 0; i < frames * ch; ++i) out[i] = std::clamp(out[i] * gain, -1.f, 1.f);
}

}  // namespace platform
