// A mission played with thumbs through the driver's `touch` commands, which enter the same
// input router as SDL's finger events: the move stick, the look area, the fire button, the
// game's own buttons taking a touch first, the back key, the trip to the background, and the
// sound-effects switch.
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "app/driver.h"
#include "app/game.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "fps/player_controller.h"
#include "fps/weapon.h"
#include "fps/weapon_set.h"
#include "platform/touch_controls.h"
#include "tests/support/driven_game.h"

namespace {

using ::testing::HasSubstr;

struct Pose {
  float x = 0, y = 0, z = 0, yaw = 0, pitch = 0;
};

class Thumbs : public ::testing::Test, protected test_support::DrivenGame {
 protected:
  // A mission of level `level` with the store keys given set first.
  void start(int level = 1, const std::vector<std::string>& keys = {}) {
    ok("set Level " + std::to_string(level));
    for (const std::string& k : keys) ok("set " + k);
    ok("load GamePlay");
    ok("frames 2");
    // The sounds of the set-up are not the test's.
    run("sounds");
  }

  Pose pose() {
    std::istringstream in(run("fps pos"));
    Pose p;
    std::string yawWord, pitchWord;
    in >> p.x >> p.y >> p.z >> yawWord >> p.yaw >> pitchWord >> p.pitch;
    EXPECT_EQ(yawWord, "yaw");
    return p;
  }

  fps::Weapon& held() {
    fps::Weapon* w = fps::PlayerController::instance->weaponSet()->held();
    EXPECT_NE(w, nullptr);
    return *w;
  }

  int count(const std::string& sounds, const std::string& clip) {
    std::istringstream in(sounds);
    int n = 0;
    for (std::string s; in >> s;) n += s == clip;
    return n;
  }

  float screenHeight() { return static_cast<float>(game.engine().screen().height); }
  float screenWidth() { return static_cast<float>(game.engine().screen().width); }
};

float travelled(const Pose& a, const Pose& b) {
  return std::hypot(b.x - a.x, b.z - a.z);
}

float turned(float from, float to) {
  float d = std::fmod(to - from + 540.f, 360.f) - 180.f;
  return d;
}

// --- the move stick ----------------------------------------------------------------------------

TEST_F(Thumbs, ADragOnTheLeftHalfWalksRunsOrRestsByHowFarItGoes) {
  start();
  const float radius = platform::TouchControls::kStickRadius;  // of the height
  struct Case {
    const char* what;
    float push;         // radii up the screen from where the thumb landed
    float least, most;  // metres in half a second
  };
  const float walk = fps::PlayerController::instance->walkSpeed * 0.5f;
  const float runs = fps::PlayerController::instance->runSpeed * 0.5f;
  const Case cases[] = {
      {"inside the dead zone", 0.1f, 0.f, 0.01f},
      {"half way", 0.55f, walk * 0.3f, walk * 0.7f},
      {"to the ring", 1.f, walk * 0.9f, walk * 1.05f},
      {"past the ring", 1.5f, runs * 0.9f, runs * 1.05f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pose before = pose();
    ok("touch down 1 0.25 0.6");
    std::ostringstream to;
    to << "touch move 1 0.25 " << 0.6f - c.push * radius;
    ok(to.str());
    ok("frames 30");
    Pose after = pose();
    float d = travelled(before, after);
    EXPECT_GE(d, c.least);
    EXPECT_LE(d, c.most);
    ok("touch up 1 0.25 0.6");
    ok("frames 5");
    // Lifted, the player stops.
    EXPECT_LT(travelled(after, pose()), c.most * 0.2f + 0.01f);
  }
}

// --- the look area -----------------------------------------------------------------------------

TEST_F(Thumbs, ASwipeOnTheRightHalfTurnsTheViewByTheSetSensitivity) {
  struct Case {
    const char* keys;
    float factor;  // of the plain turn
  };
  // Unset (0) is the plain sensitivity.
  const Case cases[] = {{"LookSensitivity 0", 1.f},
                        {"LookSensitivity 200", 2.f},
                        {"LookSensitivity 50", 0.5f},
                        {"LookSensitivity 100", 1.f}};
  for (int invert : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.keys) + (invert ? " inverted" : ""));
      // The aim assist slows a swipe near an enemy on purpose; this is the plain swipe.
      start(1, {c.keys, "InvertLook " + std::to_string(invert), "AimAssist -1"});
      Pose before = pose();
      // A tenth of the width to the right and a twentieth of the height up.
      ok("touch down 2 0.75 0.5");
      ok("touch move 2 0.85 0.45");
      ok("frames 1");
      ok("touch up 2 0.85 0.45");
      Pose after = pose();
      const float perPixel = platform::TouchControls::kLookDegreesPerScreen / screenHeight();
      float yaw = 0.1f * screenWidth() * perPixel * c.factor;
      float pitch = 0.05f * screenHeight() * perPixel * c.factor * (invert ? -1.f : 1.f);
      EXPECT_NEAR(turned(before.yaw, after.yaw), yaw, 0.15f);
      EXPECT_NEAR(after.pitch - before.pitch, pitch, 0.15f);
      // The look area never moves the player.
      EXPECT_LT(travelled(before, after), 0.01f);
    }
  }
}

// --- the fire button ---------------------------------------------------------------------------

TEST_F(Thumbs, HoldingFireFiresAtTheWeaponsRateWithASoundForEveryShot) {
  start();
  fps::Weapon& w = held();
  ASSERT_GT(w.fireRate, 0);
  // Less time than it takes to empty the magazine.
  int frames = static_cast<int>(std::floor((w.magazine - 1) / w.fireRate * 60.f * 0.9f));
  ASSERT_GT(frames, 0);
  int before = w.ammoInMagazine;
  ok("touch down 3 fire");
  ok("frames " + std::to_string(frames));
  ok("touch up 3 fire");
  int shots = before - w.ammoInMagazine;
  float seconds = static_cast<float>(frames) / 60.f;
  // The first round goes at once, then one per 1/rate.
  EXPECT_GE(shots, static_cast<int>(std::floor(seconds * w.fireRate)));
  EXPECT_LE(shots, static_cast<int>(std::ceil(seconds * w.fireRate)) + 1);
  EXPECT_EQ(static_cast<uint64_t>(shots), w.shotsFired());
  ASSERT_NE(w.fireSound, nullptr);
  EXPECT_EQ(count(run("sounds"), w.fireSound->name), shots);
  // Lifted, it stops.
  int after = w.ammoInMagazine;
  ok("frames 60");
  EXPECT_EQ(w.ammoInMagazine, after);
}

TEST_F(Thumbs, TheControlsStayOutOfTheSafeArea) {
  start();
  float x = game.engine().input().touchControl("fire")->rect.x;
  ok("safearea 90 0 70 0");
  ok("frames 1");
  EXPECT_NEAR(game.engine().input().touchControl("fire")->rect.x, x - 70, 0.5f);
  // The name still finds the button where it now is.
  int ammo = held().ammoInMagazine;
  ok("touch down 3 fire");
  ok("frames 1");
  ok("touch up 3 fire");
  EXPECT_LT(held().ammoInMagazine, ammo);
}

TEST_F(Thumbs, ThreeFingersMoveTurnAndFireAtOnce) {
  start();
  fps::Weapon& w = held();
  Pose before = pose();
  int ammo = w.ammoInMagazine;
  ok("touch down 1 stick");
  ok("touch down 2 look");
  ok("touch down 3 fire");
  ok("touch move 1 0.25 0.5");
  ok("touch move 2 0.8 0.5");
  ok("frames 20");
  Pose after = pose();
  EXPECT_GT(travelled(before, after), 0.5f);
  EXPECT_GT(std::abs(turned(before.yaw, after.yaw)), 5.f);
  EXPECT_LT(w.ammoInMagazine, ammo);
  ok("touch up 1 0.25 0.5");
  ok("touch up 2 0.8 0.5");
  ok("touch up 3 fire");
}

// --- the game's buttons first ------------------------------------------------------------------

TEST_F(Thumbs, ATapOnPausePausesAndFiresNothing) {
  start();
  fps::Weapon& w = held();
  int ammo = w.ammoInMagazine;
  ok("touch down 4 pause");
  ok("touch up 4 pause");
  ok("frames 5");
  EXPECT_EQ(run("timescale"), "0");
  EXPECT_EQ(run("active LevelManagerScript.pausePanel"), "true");
  EXPECT_EQ(w.ammoInMagazine, ammo);
  EXPECT_EQ(w.shotsFired(), 0u);
  EXPECT_THAT(run("sounds"), ::testing::Not(HasSubstr("fire")));
}

TEST_F(Thumbs, ATapOnHealHeals) {
  start(1);
  ok("fps hurt 40");
  ok("frames 1");
  EXPECT_EQ(run("fps hp"), "60");
  ok("touch down 5 heal");
  ok("touch up 5 heal");
  EXPECT_EQ(run("fps hp"), "100");
  EXPECT_EQ(run("field LevelManagerScript.healChances"), "0");
  EXPECT_EQ(held().shotsFired(), 0u);
}

TEST_F(Thumbs, TheHealKeyPressesTheHealButtonAndOnlyWhileItCanBePressed) {
  start(1);
  ok("fps hurt 40");
  ok("frames 1");
  ok("key heal down");
  ok("frames 1");
  ok("key heal up");
  EXPECT_EQ(run("fps hp"), "100");
  EXPECT_EQ(run("field LevelManagerScript.healChances"), "0");
  EXPECT_EQ(run("field LevelManagerScript.isHandpointer"), "true");
  // No heal left: the button is greyed, and the key does nothing.
  ok("fps hurt 40");
  ok("frames 1");
  ok("key heal down");
  ok("frames 1");
  ok("key heal up");
  EXPECT_EQ(run("fps hp"), "60");
}

TEST_F(Thumbs, ASwipeFromTheHealButtonTurnsNothingAndHealsOnlyWhereItLifts) {
  start(1);
  ok("fps hurt 40");
  ok("frames 1");
  Pose before = pose();
  ok("touch down 5 heal");
  ok("touch move 5 0.95 0.5");
  ok("frames 1");
  ok("touch up 5 0.95 0.5");
  ok("frames 1");
  EXPECT_EQ(pose().yaw, before.yaw);
  EXPECT_EQ(run("fps hp"), "60") << "lifted off the button: no press";
}

TEST_F(Thumbs, AControlNameOffTheScreenIsAnError) {
  start();
  EXPECT_THAT(run("safearea 1 2 3"), HasSubstr("LEFT TOP RIGHT BOTTOM"));
  EXPECT_THAT(run("safearea 1 2 3 -4"), HasSubstr("LEFT TOP RIGHT BOTTOM"));
  EXPECT_THAT(run("touch down 1 nowhere"), HasSubstr("no touch control nowhere"));
  EXPECT_THAT(run("touch down 1 1.5 0.5"), HasSubstr("fractions"));
  EXPECT_THAT(run("touch sideways 1 0.5 0.5"), HasSubstr("down|move|up"));
  // Paused, the thumbs' controls are gone; the game's buttons stay.
  ok("click PauseButton");
  ok("frames 1");
  EXPECT_THAT(run("touch down 1 fire"), HasSubstr("no touch control fire"));
}

// --- the phone's life cycle --------------------------------------------------------------------

TEST_F(Thumbs, TheBackKeyOpensThePausePanelAndClosesItAgain) {
  start();
  for (const char* expected : {"true", "false", "true"}) {
    ok("key escape down");
    ok("frames 1");
    ok("key escape up");
    ok("frames 1");
    EXPECT_EQ(run("active LevelManagerScript.pausePanel"), expected);
    EXPECT_EQ(run("timescale"), std::string(expected) == "true" ? "0" : "1");
  }
}

TEST_F(Thumbs, GoingToTheBackgroundPausesAndComingBackResumesNothing) {
  start();
  ok("background");
  EXPECT_EQ(run("timescale"), "0");
  EXPECT_EQ(run("active LevelManagerScript.pausePanel"), "true");
  ok("foreground");
  ok("frames 10");
  EXPECT_EQ(run("timescale"), "0");
  // Paused already: a second trip adds nothing (no second click).
  run("sounds");
  ok("background");
  EXPECT_EQ(run("sounds"), "none");
}

// The trip goes through the game's own life cycle: the runner without a window starts nothing of
// SDL's for it (SDL's event queue would open D-Bus and its libraries at every start).
TEST_F(Thumbs, TheTripToTheBackgroundAndBackStartsNothingOfSdls) {
  start();
  ok("background");
  EXPECT_EQ(run("timescale"), "0");
  ok("foreground");
  EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

TEST_F(Thumbs, TheBackgroundLeavesAResultScreenAsItIs) {
  start();
  ok("fps hurt 1000");
  ok("seconds 1.5");
  ASSERT_EQ(run("timescale"), "0");
  ok("background");
  EXPECT_EQ(run("active LevelManagerScript.pausePanel"), "false");
}

TEST_F(Thumbs, AFingerHeldOnFireAsTheMissionEndsFiresNothingInTheNextLevel) {
  start(1, {"Mode 0"});
  ok("touch down 4 fire");
  ok("key fire down");
  for (int i = 0; i < 50 && run("fps kill ragdoll") == "ok";) ++i;
  ok("seconds 2.5");
  ASSERT_EQ(run("gets GameOver"), "LevelComplete");
  ok("click Next");
  ok("seconds 2");
  ASSERT_EQ(run("field LevelManagerScript.levelPrefs"), "2");
  fps::Weapon& w = held();
  EXPECT_EQ(w.shotsFired(), 0u);
  EXPECT_FALSE(game.engine().input().getKey(engine::Key::Fire));
  // The finger lifts wherever it is, though the HUD that had its control has gone.
  ok("touch up 4 fire");
  ok("key fire up");
}

// --- the sound-effects switch ------------------------------------------------------------------

TEST_F(Thumbs, WithEffectsOffAFightPlaysNoEffectSoundAndWithThemOnEveryShotDoes) {
  for (int off : {1, 0}) {
    SCOPED_TRACE(off ? "effects off" : "effects on");
    start(2, {"SoundEffects " + std::to_string(off)});
    fps::Weapon& w = held();
    uint64_t shotsBefore = w.shotsFired();
    // The player's gun, a killing head shot, and time for the other enemy to fire back.
    ok("touch down 3 fire");
    ok("frames 40");
    ok("touch up 3 fire");
    ok("fps kill headshot");
    ok("seconds 4");
    std::string sounds = run("sounds");
    int shots = static_cast<int>(w.shotsFired() - shotsBefore);
    ASSERT_GT(shots, 1);
    if (off) {
      EXPECT_EQ(sounds, "none");
    } else {
      EXPECT_EQ(count(sounds, w.fireSound->name), shots);
      EXPECT_THAT(sounds, HasSubstr("headshot"));
    }
  }
}

}  // namespace
