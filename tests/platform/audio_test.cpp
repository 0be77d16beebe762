// The sounds made from clip names, and the mixer that plays them.
#include "engine/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "platform/mixer.h"
#include "platform/sdl_audio.h"
#include "platform/synth.h"

namespace {

constexpr int kRate = 48000;

float peak(const std::vector<float>& s) {
  float p = 0;
  for (float v : s) p = std::max(p, std::fabs(v));
  return p;
}

// --- the synthesiser ----------------------------------------------------------------------------

TEST(Synth, EveryRecipeIsRepeatableAudibleAndWithinRange) {
  const char* names[] = {"click",          "settings_click", "headshot",   "enemy_headshot", "heal",
                         "pickup",         "pistol_fire",    "enemy_fire", "reload",         "hurt",
                         "level_complete", "level_failed",   "menu_music", "no recipe here", "x"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::vector<float> a = platform::synthesiseClip(name, 0.2f, kRate);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, platform::synthesiseClip(name, 0.2f, kRate));
    EXPECT_GT(peak(a), 0.1f);
    EXPECT_TRUE(std::all_of(a.begin(), a.end(),
                            [](float v) { return std::isfinite(v) && std::fabs(v) <= 1.f; }));
    if (!platform::isMusicClip(name)) {
      // A one-shot that starts or stops mid-wave clicks.
      EXPECT_LT(std::fabs(a.front()), 0.01f);
      EXPECT_LT(std::fabs(a.back()), 0.01f);
    }
  }
}

TEST(Synth, NamesSoundApartAndLengthsFollowTheRate) {
  EXPECT_NE(platform::synthesiseClip("click", 0.2f, kRate),
            platform::synthesiseClip("headshot", 0.2f, kRate));
  // Two unknown names get tones of their own.
  EXPECT_NE(platform::synthesiseClip("alpha", 0.2f, kRate),
            platform::synthesiseClip("beta", 0.2f, kRate));
  // An unknown name lasts as long as its clip says; a recipe keeps its own length.
  EXPECT_EQ(platform::synthesiseClip("alpha", 0.5f, kRate).size(), size_t(kRate / 2));
  EXPECT_EQ(platform::synthesiseClip("heal", 0.5f, 22050).size() * 48000 / 22050,
            platform::synthesiseClip("heal", 0.5f, kRate).size());
  // A nonsense length still gives a short sound.
  EXPECT_FALSE(platform::synthesiseClip("alpha", std::nanf(""), kRate).empty());
  EXPECT_FALSE(platform::synthesiseClip("alpha", -3.f, kRate).empty());
}

TEST(Synth, MusicLoopsWithoutASeam) {
  ASSERT_TRUE(platform::isMusicClip("menu_music"));
  EXPECT_FALSE(platform::isMusicClip("click"));
  std::vector<float> m = platform::synthesiseClip("menu_music", 0.2f, kRate);
  ASSERT_GT(m.size(), size_t(kRate));
  // Across the loop point the wave moves no more than between neighbours inside the clip.
  float largestStep = 0;
  for (size_t i = 1; i < m.size(); ++i)
    largestStep = std::max(largestStep, std::fabs(m[i] - m[i - 1]));
  EXPECT_LE(std::fabs(m.front() - m.back()), largestStep * 1.01f);
}

// --- the mixer ----------------------------------------------------------------------------------

platform::Mixer::Samples constant(float v, size_t n) {
  return std::make_shared<const std::vector<float>>(n, v);
}

std::vector<float> mix(platform::Mixer& m, size_t frames, int channels = 1) {
  std::vector<float> out(frames * size_t(channels), 99.f);
  m.mix(out.data(), frames, channels);
  return out;
}

TEST(Mixer, OverlappingOneShotsSumAndClip) {
  struct Case {
    float a, b, expected;
  };
  const Case cases[] = {{0.25f, 0.5f, 0.75f}, {0.7f, 0.7f, 1.f}, {-0.8f, -0.6f, -1.f}};
  for (const Case& c : cases) {
    platform::Mixer m;
    m.playOneShot(constant(c.a, 100), 1.f);
    m.playOneShot(constant(c.b, 100), 1.f);
    std::vector<float> out = mix(m, 10, 2);
    for (float v : out) EXPECT_FLOAT_EQ(v, c.expected) << c.a << " + " << c.b;
  }
}

TEST(Mixer, AOneShotEndsByItselfAndLeavesSilence) {
  platform::Mixer m;
  m.playOneShot(constant(0.5f, 5), 0.5f);
  m.playOneShot(constant(0.1f, 20), 1.f);
  std::vector<float> out = mix(m, 8);
  EXPECT_FLOAT_EQ(out[0], 0.35f);
  EXPECT_FLOAT_EQ(out[4], 0.35f);
  EXPECT_FLOAT_EQ(out[5], 0.1f);  // the short one is over, the long one goes on
  EXPECT_EQ(m.voiceCount(), 1u);
  mix(m, 12);
  EXPECT_EQ(m.voiceCount(), 0u);
  for (float v : mix(m, 4)) EXPECT_EQ(v, 0.f);
}

TEST(Mixer, LoopsRunPerSourceUntilStopped) {
  platform::Mixer m;
  int music = 0, other = 0;
  auto ramp = std::make_shared<const std::vector<float>>(std::vector<float>{0.1f, 0.2f, 0.3f});
  m.startLoop(&music, ramp, 1.f);
  std::vector<float> out = mix(m, 7);
  EXPECT_EQ(out, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f, 0.1f}));
  // Starting again for the same source replaces its loop: never the music twice at once.
  m.startLoop(&music, constant(0.25f, 4), 1.f);
  m.startLoop(&other, constant(0.25f, 4), 1.f);
  EXPECT_EQ(m.voiceCount(), 2u);
  EXPECT_FLOAT_EQ(mix(m, 1)[0], 0.5f);
  m.stopLoop(&music);
  EXPECT_FLOAT_EQ(mix(m, 1)[0], 0.25f);
  m.stopLoop(&other);
  EXPECT_EQ(m.voiceCount(), 0u);
  EXPECT_EQ(mix(m, 3), std::vector<float>(3, 0.f));
}

TEST(Mixer, AFullMixerDropsNewOneShotsButKeepsItsLoops) {
  platform::Mixer m;
  int music = 0;
  m.startLoop(&music, constant(0.001f, 10), 1.f);
  for (size_t i = 0; i < platform::Mixer::kMaxVoices + 10; ++i)
    m.playOneShot(constant(0.001f, 50), 1.f);
  EXPECT_EQ(m.voiceCount(), platform::Mixer::kMaxVoices);
  mix(m, 60);
  EXPECT_EQ(m.voiceCount(), 1u);  // only the loop is left
  // Bad volumes play nothing rather than poison the mix.
  m.playOneShot(constant(0.5f, 4), std::nanf(""));
  for (float v : mix(m, 2)) EXPECT_FLOAT_EQ(v, 0.001f);
}

TEST(Mixer, TheMasterVolumeScalesTheSumAndIsKeptInRange) {
  struct Case {
    float set, kept, out;
  };
  const Case cases[] = {
      {0.5f, 0.5f, 0.1f}, {2.f, 2.f, 0.4f}, {-1.f, 0.f, 0.f}, {9.f, 4.f, 0.8f}, {NAN, 0.f, 0.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    platform::Mixer m;
    m.setMasterVolume(c.set);
    EXPECT_FLOAT_EQ(m.masterVolume(), c.kept);
    m.playOneShot(constant(0.2f, 10), 1.f);
    for (float v : mix(m, 4, 2)) EXPECT_FLOAT_EQ(v, c.out);
  }
}

// The game thread turns the volume while the audio thread mixes: every buffer is mixed at one
// volume or the other, never at a torn or unclamped one.
TEST(Mixer, TheVolumeTurnedWhileMixingGivesWholeBuffers) {
  platform::Mixer m;
  int music = 0;
  m.startLoop(&music, constant(0.1f, 64), 1.f);
  std::atomic<bool> done{false};
  std::thread turner([&] {
    for (int i = 0; i < 20000; ++i) m.setMasterVolume(i % 2 ? 1.f : 3.f);
    done = true;
  });
  bool allWhole = true;
  while (!done) {
    std::vector<float> out = mix(m, 32);
    const bool whole = std::all_of(out.begin(), out.end(), [&](float v) { return v == out[0]; });
    const bool known = std::fabs(out[0] - 0.1f) < 1e-6f || std::fabs(out[0] - 0.3f) < 1e-6f;
    allWhole = allWhole && whole && known;
  }
  turner.join();
  EXPECT_TRUE(allWhole);
  EXPECT_FLOAT_EQ(m.masterVolume(), 1.f);
}

// --- the SDL output -----------------------------------------------------------------------------

// SDL's own silent driver: the callback thread runs as on a real device.
TEST(SdlAudio, PlaysOnADeviceAndGoesOnSilentWithout) {
  {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    platform::SdlAudio audio;
    std::string why;
    ASSERT_TRUE(audio.open(why)) << why;
    engine::AudioClip shot{"pistol_fire", 0.2f}, music{"menu_music", 1.f};
    int source = 0;
    audio.playOneShot(shot, 1.f);
    audio.playOneShot(shot, 1.f);
    audio.startLoop(&source, music, 0.5f);
    SDL_Delay(30);
    audio.stopLoop(&source);
  }
  {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "no-such-driver");
    platform::SdlAudio audio;
    std::string why;
    EXPECT_FALSE(audio.open(why));
    EXPECT_FALSE(why.empty());
    // Nothing opened: every call is harmless.
    engine::AudioClip click{"click", 0.1f};
    int source = 0;
    audio.playOneShot(click, 1.f);
    audio.startLoop(&source, click, 1.f);
    audio.stopLoop(&source);
  }
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "");
}

}  // namespace
