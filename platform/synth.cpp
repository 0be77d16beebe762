#include "platform/synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>

namespace platform {

namespace {

constexpr double kTau = 6.283185307179586;

uint32_t hashName(const std::string& s) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (unsigned char c : s) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// Noise of its own, seeded by the name, so that a clip never depends on global state.
class Noise {
 public:
  explicit Noise(uint32_t seed) : s_(seed ? seed : 1) {}
  float next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return static_cast<float>(s_) / 2147483648.f - 1.f;
  }

 private:
  uint32_t s_;
};

struct Builder {
  int rate;
  uint32_t hash;
  std::vector<float> out;

  Builder(int sampleRate, uint32_t h, double seconds)
      : rate(sampleRate), hash(h), out(static_cast<size_t>(std::max(1.0, seconds * sampleRate))) {}
  double seconds() const { return static_cast<double>(out.size()) / rate; }
  // A parameter in [lo, hi] picked by the name's hash (salted so that each pick differs).
  double pick(double lo, double hi, uint32_t salt) const {
    uint32_t v = (hash ^ (salt * 2654435761u)) * 2246822519u;
    return lo + (hi - lo) * static_cast<double>(v >> 8) / static_cast<double>(1u << 24);
  }
  // A decaying sine starting at `start` seconds.
  void ping(double start, double freq, double decay, double amp, double length = -1) {
    size_t from = static_cast<size_t>(start * rate);
    size_t to = length < 0 ? out.size() : std::min(out.size(), from + size_t(length * rate));
    for (size_t i = from; i < to; ++i) {
      double t = static_cast<double>(i - from) / rate;
      out[i] += static_cast<float>(amp * std::sin(kTau * freq * t) * std::exp(-t / decay));
    }
  }
  // A tone gliding from f0 to f1 with a soft attack and release.
  void glide(double start, double length, double f0, double f1, double amp, double harmonic) {
    size_t from = static_cast<size_t>(start * rate);
    size_t n = static_cast<size_t>(length * rate);
    double phase = 0;
    for (size_t k = 0; k < n && from + k < out.size(); ++k) {
      double t = static_cast<double>(k) / rate;
      double f = f0 + (f1 - f0) * (t / length);
      phase += kTau * f / rate;
      double env = std::min({1.0, t / 0.02, (length - t) / 0.08});
      out[from + k] += static_cast<float>(amp * std::max(0.0, env) *
                                          (std::sin(phase) + harmonic * std::sin(2 * phase)));
    }
  }
  // Noise with an exponential decay, low-passed by `smooth` (0 raw .. 1 dull) or high-passed.
  void burst(double start, double decay, double amp, double smooth, bool highPass, uint32_t salt) {
    Noise noise(hash ^ salt);
    size_t from = static_cast<size_t>(start * rate);
    float low = 0, prev = 0;
    for (size_t i = from; i < out.size(); ++i) {
      double t = static_cast<double>(i - from) / rate;
      double env = std::exp(-t / decay);
      if (env < 1e-4) break;
      float n = noise.next();
      low += static_cast<float>(1.0 - smooth) * (n - low);
      float v = highPass ? n - prev : low;
      prev = n;
      out[i] += static_cast<float>(amp * env) * v;
    }
  }
};

void click(Builder& b) {
  b.ping(0, 1800 + b.pick(-200, 200, 1), 0.004, 0.8);
  b.burst(0, 0.002, 0.3, 0.2, true, 2);
}

void headshot(Builder& b) {
  // A sharp crack, then a bright ring that tells it from a body hit.
  b.burst(0, 0.008, 1.0, 0.0, true, 3);
  b.ping(0, 2500, 0.08, 0.5);
  b.ping(0.01, 3750, 0.05, 0.25);
  b.burst(0.03, 0.02, 0.4, 0.3, false, 4);
}

void heal(Builder& b) {
  b.glide(0, b.seconds(), 440, 880, 0.5, 0.25);
}

void pickup(Builder& b) {
  b.glide(0, 0.09, 660, 680, 0.5, 0.2);
  b.glide(0.09, 0.14, 990, 1010, 0.5, 0.2);
}

void fire(Builder& b) {
  double decay = b.pick(0.03, 0.07, 5);
  b.burst(0, decay, 1.0, b.pick(0.3, 0.7, 6), false, 7);
  b.burst(0, 0.006, 0.6, 0.0, true, 8);
  b.ping(0, b.pick(70, 130, 9), decay * 1.5, 0.7);
}

void reload(Builder& b) {
  for (double t : {0.0, 0.22}) {
    b.burst(t, 0.006, 0.6, 0.0, true, 10 + static_cast<uint32_t>(t * 100));
    b.ping(t, 3200, 0.02, 0.4, 0.1);
  }
}

void hurt(Builder& b) {
  b.glide(0, b.seconds(), 180, 90, 0.5, 0.6);
  b.burst(0, 0.05, 0.3, 0.8, false, 11);
}

void arpeggio(Builder& b, std::initializer_list<double> notes, double each) {
  double t = 0;
  size_t i = 0;
  for (double f : notes) {
    bool last = ++i == notes.size();
    b.glide(t, last ? b.seconds() - t : each * 1.5, f, f, 0.35, 0.3);
    t += each;
  }
}

void levelComplete(Builder& b) {
  arpeggio(b, {523.25, 659.25, 783.99, 1046.5}, 0.15);
}
void levelFailed(Builder& b) {
  arpeggio(b, {392.0, 329.63, 261.63, 196.0}, 0.22);
}

void tone(Builder& b) {
  double f = 220.0 + static_cast<double>(b.hash % 660);
  b.glide(0, b.seconds(), f, f, 0.5, 0.2);
}

// Soft chords on a fixed cycle. Every chord is added modulo the clip's length, and its tail runs
// into the next one, so the end joins the start without a seam.
void music(Builder& b) {
  static const double kChords[4][3] = {{220.0, 261.63, 329.63},
                                       {174.61, 220.0, 261.63},
                                       {130.81, 196.0, 261.63},
                                       {196.0, 246.94, 293.66}};
  double shift = std::pow(2.0, static_cast<double>(b.hash % 5) / 12.0);
  double chord = b.seconds() / 4;
  size_t n = b.out.size();
  for (int c = 0; c < 4; ++c) {
    size_t from = static_cast<size_t>(c * chord * b.rate);
    double length = chord * 1.3;
    size_t count = static_cast<size_t>(length * b.rate);
    for (size_t k = 0; k < count; ++k) {
      double t = static_cast<double>(k) / b.rate;
      double env = std::min({1.0, t / 0.4, std::max(0.0, (length - t) / (chord * 0.5))});
      double v = 0;
      for (double f : kChords[c]) v += std::sin(kTau * f * shift * t);
      v += 0.6 * std::sin(kTau * kChords[c][0] * shift * 0.5 * t);  // the bass an octave down
      b.out[(from + k) % n] += static_cast<float>(0.12 * env * v);
    }
  }
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct Recipe {
  const char* words;  // any of these, separated by '|'
  double seconds;     // 0: the clip's own length
  void (*make)(Builder&);
};

// The first recipe with a word in the name wins: "headshot" before "shot", "settings_click" is a
// click.
const Recipe kRecipes[] = {
    {"music|theme|loop|ambient", 8.0, music},
    {"headshot", 0.3, headshot},
    {"click|tap|button", 0.03, click},
    {"heal", 0.5, heal},
    {"pickup|pick_up|collect", 0.25, pickup},
    {"complete|win|victory|success", 1.0, levelComplete},
    {"fail|lose|defeat|game_over", 1.2, levelFailed},
    {"reload", 0.35, reload},
    {"hurt|pain|damage|hit", 0.3, hurt},
    {"fire|shot|shoot|gun", 0.25, fire},
};

const Recipe* recipeFor(const std::string& name) {
  std::string n = lower(name);
  for (const Recipe& r : kRecipes) {
    std::string words = r.words;
    size_t start = 0;
    while (start <= words.size()) {
      size_t bar = words.find('|', start);
      std::string w =
          words.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
      if (!w.empty() && n.find(w) != std::string::npos) return &r;
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
  }
  return nullptr;
}

}  // namespace

bool isMusicClip(const std::string& name) {
  const Recipe* r = recipeFor(name);
  return r && r->make == music;
}

std::vector<float> synthesiseClip(const std::string& name, float seconds, int sampleRate) {
  if (sampleRate < 1000) sampleRate = 1000;
  const Recipe* r = recipeFor(name);
  double length = r && r->seconds > 0 ? r->seconds : static_cast<double>(seconds);
  if (!(length >= 0.02)) length = 0.02;  // also catches NaN
  length = std::min(length, 10.0);
  Builder b(sampleRate, hashName(name), length);
  (r ? r->make : tone)(b);

  // The same loudness for every recipe; music sits quietly under the effects.
  bool loops = r && r->make == music;
  float peak = 0;
  for (float s : b.out) peak = std::max(peak, std::fabs(s));
  float target = loops ? 0.3f : 0.7f;
  float gain = peak > 1e-6f ? target / peak : 0.f;
  for (float& s : b.out) s = std::clamp(s * gain, -1.f, 1.f);
  if (!loops) {
    // A few milliseconds of fade at both ends: a clip that starts or stops mid-wave clicks.
    size_t fade = std::min(b.out.size() / 4, static_cast<size_t>(sampleRate * 0.003));
    for (size_t i = 0; i < fade; ++i) {
      float k = static_cast<float>(i) / static_cast<float>(fade);
      b.out[i] *= k;
      b.out[b.out.size() - 1 - i] *= k;
    }
  }
  return std::move(b.out);
}

}  // namespace platform
