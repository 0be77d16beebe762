// Sound: clips, sources with a one-shot play, and the mixer back-end behind them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/reflection_fwd.h"

namespace engine {

// A sound, made by the game itself (synthesised from its name's recipe or a small shipped WAV).
struct AudioClip {
  std::string name;
  float seconds = 0.2f;
};

// The output. Headless, it only records; the platform plugs in a mixer.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void playOneShot(const AudioClip& clip, float volume) = 0;
  virtual void startLoop(const void* source, const AudioClip& clip, float volume) = 0;
  virtual void stopLoop(const void* source) = 0;
};

class Audio {
 public:
  Audio();
  // The clip library: one clip per name, made on first use.
  const AudioClip* clip(const std::string& name);
  void setBackend(AudioBackend* b) { backend_ = b; }
  AudioBackend* backend() const { return backend_; }

  void playOneShot(const AudioClip& clip, float volume);
  void startLoop(const void* source, const AudioClip& clip, float volume);
  void stopLoop(const void* source);

  // Names of one-shots played since the last take, in order (what the driver's `sounds` shows).
  // (The list keeps its storage, so a frame that plays sounds after a take allocates nothing.)
  // Only the driver takes them: in a window nobody does, so the list keeps the latest
  // kPlayedKept and forgets older halves rather than growing for the whole session.
  static constexpr size_t kPlayedKept = 512;
  std::vector<std::string> takePlayed() {
    std::vector<std::string> out(played_.begin(), played_.end());
    played_.clear();
    return out;
  }
  const std::vector<std::string>& played() const { return played_; }
  std::vector<std::string> loopsPlaying() const;

 private:
  std::map<std::string, std::unique_ptr<AudioClip>> clips_;
  std::vector<std::string> played_;
  std::map<const void*, std::string> loops_;
  AudioBackend* backend_ = nullptr;
};

// Plays clips at its object. A source on an inactive object is silent: switching the scene's
// sound-effect object off is what mutes the effects.
class AudioSource : public Component {
 public:
  const AudioClip* clip = nullptr;
  float volume = 1.f;
  bool loop = false;
  bool playOnAwake = false;

  // Plays once, on top of whatever is playing; never stops or waits for other sounds.
  void PlayOneShot(const AudioClip* c, float volumeScale = 1.f);
  void Play();
  void Stop();
  bool isPlaying() const { return playing_; }

  void onActivated() override;
  void onDeactivated() override;
  AudioSource() = default;
  AudioSource(const AudioSource& o)
      : Component(o), clip(o.clip), volume(o.volume), loop(o.loop), playOnAwake(o.playOnAwake) {}
  ~AudioSource() override;

 private:
  bool playing_ = false;
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(ClassBuilder<AudioSource>& c);

}  // namespace engine
