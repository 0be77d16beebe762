/*
 * Sources check their clip and object, then hand the sound to the engine's Audio, which records
 * the name before forwarding to a back-end if one is set. One-shots are kept in a list and loops
 * in a map keyed by the source's address, so a loop is stopped by the source that started it.
 */
#include "engine/audio.h"

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/scene_object.h"

namespace engine {

Audio::Audio() = default;

const AudioClip* Audio::clip(const std::string& name) {
  // A new name inserts a null slot, filled below; clips are not erased, so the pointer lasts as
  // long as this Audio.
  auto& slot = clips_[name];
  if (!slot) {
    slot = std::make_unique<AudioClip>();
    slot->name = name;
  }
  return slot.get();
}

void Audio::playOneShot(const AudioClip& c, float volume) {
  // At 512 names the oldest 256 go, and the new one becomes the 257th.
  if (played_.size() >= kPlayedKept)
    played_.erase(played_.begin(), played_.begin() + kPlayedKept / 2);
  played_.push_back(c.name);
  if (backend_) backend_->playOneShot(c, volume);
}

void Audio::startLoop(const void* source, const AudioClip& c, float volume) {
  loops_[source] = c.name;
  if (backend_) backend_->startLoop(source, c, volume);
}

void Audio::stopLoop(const void* source) {
  // erase gives 0 for a source with no recorded loop, so a repeated stop never reaches the
  // back-end.
  if (loops_.erase(source) && backend_) backend_->stopLoop(source);
}

std::vector<std::string> Audio::loopsPlaying() const {
  std::vector<std::string> out;
  for (const auto& [src, name] : loops_) out.push_back(name);
  return out;
}

void AudioSource::PlayOneShot(const AudioClip* c, float volumeScale) {
  if (!c) {
    engine().log().write("PlayOneShot on " + object().path() + " was called with no clip");
    return;
  }
  if (!object().activeInHierarchy()) return;  // silent while its object is off
  engine().audio().playOneShot(*c, volume * volumeScale);
}

void AudioSource::Play() {
  if (!clip || !object().activeInHierarchy()) return;
  if (loop) {
    engine().audio().startLoop(this, *clip, volume);
    // Set for loops only: after a one-shot isPlaying() stays false and Stop() does nothing.
    playing_ = true;
  } else {
    engine().audio().playOneShot(*clip, volume);
  }
}

void AudioSource::Stop() {
  if (playing_) engine().audio().stopLoop(this);
  playing_ = false;
}

void AudioSource::onActivated() {
  if (playOnAwake) Play();
}

void AudioSource::onDeactivated() {
  Stop();
}

AudioSource::~AudioSource() {
  // Components are freed before their objects, so the engine is still reachable here.
  if (playing_) engine().audio().stopLoop(this);
}

void reflect(ClassBuilder<AudioSource>& c) {
  c.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake);
}

}  // namespace engine
