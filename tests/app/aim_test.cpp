// Aiming as a phone shooter's player aims, over the driver: the gyroscope's readings turning the
// view, the sights raised by the aim key or the AIM button, the aim assist slowing a thumb's swipe
// near an enemy, simple firing, and the vibrations of shots, hits and kills.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/game.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "fps/enemy_agent.h"
#include "fps/player_controller.h"
#include "fps/weapon.h"
#include "fps/weapon_set.h"
#include "missions/mission_hud.h"
#include "tests/support/driven_game.h"

namespace {

using ::testing::HasSubstr;

// 180 divided by pi.
constexpr float kDegreesPerRadian = 57.2957795f;

// The tests drive the game with text commands and read its state either from a reply to run() or
// directly from the engine's objects.
class Aim : public ::testing::Test, protected test_support::DrivenGame {
 protected:
  void start(const std::vector<std::string>& keys = {}) {
    ok("set Level 1");
    // One game runs every case of a table: the last case's settings go first.
    for (const char* key : {"Gyro", "GyroSensitivityX", "GyroSensitivityY", "GyroInvert",
                            "AimAssist", "SimpleFire", "Vibration"})
      ok(std::string("set ") + key + " 0");
    // Written after the zeros, so a case's own settings win, and before the load, so the scene
    // starts with them.
    for (const std::string& k : keys) ok("set " + k);
    ok("load GamePlay");
    ok("frames 2");
    // Reading the vibrations also empties the record, so anything left by an earlier case or by
    // the loading is dropped here.
    run("haptics");
  }
  // Returns yaw and pitch in degrees. The position comes first in the reply and is read only to
  // get past it, as are the two words before the angles.
  glm::vec2 view() {
    std::istringstream in(run("fps pos"));
    float x, y, z, yaw, pitch;
    std::string w1, w2;
    in >> x >> y >> z >> w1 >> yaw >> w2 >> pitch;
    return {yaw, pitch};
  }
  // Signed shortest turn, so crossing 360 does no harm: from 350 to 10, -340 + 540 is 200, and
  // less 180 gives 20. From 10 to 350 gives -20.
  static float turned(float from, float to) { return std::fmod(to - from + 540.f, 360.f) - 180.f; }
  fps::PlayerController& player() { return *fps::PlayerController::instance; }
  fps::Weapon& held() { return *player().weaponSet()->held(); }
  missions::MissionHud& hud() {
    return *game.engine().scene()->findAll<missions::MissionHud>().at(0);
  }
  float fov() { return player().cameraObject()->getComponent<engine::Camera>()->fieldOfView; }
  // Turns onto the middle of an enemy in plain sight; false when none is.
  bool aimAtAnEnemy() {
    for (fps::EnemyAgent* e : game.engine().scene()->findAll<fps::EnemyAgent>()) {
      if (e->isDead()) continue;
      // Halfway between the enemy's origin and its eyes.
      player().aimAt((e->transform().position() + e->eyePosition()) * 0.5f);
      engine::RaycastHit hit;
      // The ray must strike this very enemy, or something stands in between and the next one is
      // tried. The parent search accepts a hit on a child object of the enemy.
      if (player().aimRaycast(held().range, hit) && hit.object &&
          hit.object->getComponentInParent<fps::EnemyAgent>() == e)
        return true;
    }
    // Marks the test as failed without stopping it, so callers that ignore the returned false
    // still fail.
    ADD_FAILURE() << "no enemy in sight";
    return false;
  }
};

// --- the gyroscope -------------------------------------------------------------------------------

TEST_F(Aim, TheGyroscopeTurnsTheViewByItsRateForTheTimeItTurns) {
  // The phone lies in landscape with its right side up: a turn about its own -x axis turns the
  // screen right, one about -y tilts it up.
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    // Radians per second about the phone's x, y and z axes.
    const char* rates;
    bool aiming;
    glm::vec2 degrees;  // turned in one second
  };
  const float k = kDegreesPerRadian;
  // A rate of 0.5 for one second is 0.5 * 57.3, about 28.6 degrees. Sensitivities are percentages:
  // 200 doubles that to 57.3, and 50 halves a 0.25 tilt to about 7.2. The plain cases leave them
  // stored as 0 and still expect the full rate, so 0 stands for the default.
  const Case cases[] = {
      {"off by default", {}, "-0.5 0 0", false, {0, 0}},
      {"on: a turn", {"Gyro 1"}, "-0.5 0 0", false, {0.5f * k, 0}},
      {"on: a tilt", {"Gyro 1"}, "0 -0.25 0", false, {0, 0.25f * k}},
      {"a roll turns nothing", {"Gyro 1"}, "0 0 1", false, {0, 0}},
      {"its own sensitivity per axis",
       {"Gyro 1", "GyroSensitivityX 200", "GyroSensitivityY 50"},
       "-0.5 -0.25 0",
       false,
       {k, 0.125f * k}},
      {"inverted", {"Gyro 1", "GyroInvert 1"}, "0 -0.25 0", false, {0, -0.25f * k}},
      {"only down the sights, not aiming", {"Gyro 2"}, "-0.5 0 0", false, {0, 0}},
      {"only down the sights, aiming", {"Gyro 2"}, "-0.5 0 0", true, {0.5f * k, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.keys);
    if (c.aiming) ok("key aim down");
    // Lets the aim key take effect before the starting view is read.
    ok("frames 1");
    glm::vec2 before = view();
    ok(std::string("sensor gyro ") + c.rates);
    ok("seconds 1");
    // A reading holds until the next one replaces it, so the rate is set back to zero to stop the
    // turn.
    ok("sensor gyro 0 0 0");
    glm::vec2 after = view();
    // Yaw wraps and needs turned(); pitch is compared by plain subtraction.
    EXPECT_NEAR(turned(before.x, after.x), c.degrees.x, 0.2f);
    EXPECT_NEAR(after.y - before.y, c.degrees.y, 0.2f);
    if (c.aiming) ok("key aim up");
  }
}

TEST_F(Aim, AGyroscopeShowsItsSettingsAndBadReadingsAreRefused) {
  start();
  EXPECT_FALSE(game.engine().input().gyroPresent);
  // Even a reading of all zeros marks the gyroscope as present: its arrival counts, not its value.
  ok("sensor gyro 0 0 0");
  EXPECT_TRUE(game.engine().input().gyroPresent);
  // In order: no sensor, no values, too few, too many, not a number, far too large, and an unknown
  // sensor.
  for (const char* bad : {"sensor", "sensor gyro", "sensor gyro 1 2", "sensor gyro 1 2 3 4",
                          "sensor gyro nan 0 0", "sensor gyro 1e9 0 0", "sensor accel 0 0 0"})
    EXPECT_THAT(run(bad), HasSubstr("error: ")) << bad;
}

// --- down the sights -----------------------------------------------------------------------------

TEST_F(Aim, DownTheSightsTheViewNarrowsTheLookSlowsAndTheCrosshairGoes) {
  struct Case {
    const char* what;
    const char* down;
    const char* up;
  };
  const Case ways[] = {
      {"the aim key", "key aim down", "key aim up"},
      {"the AIM button", "touch down 5 aim", "touch up 5 aim"},
      {"the pad's left trigger", "pad axis lefttrigger 1", "pad axis lefttrigger 0"}};
  for (const Case& c : ways) {
    SCOPED_TRACE(c.what);
    // The assist is off, so an enemy near the crosshair cannot slow one swipe and spoil the
    // comparison.
    start({"AimAssist -1"});
    float hip = fov();
    float zoom = held().aimZoom;
    // With a zoom of 1 the hip and sight values would be equal, and the checks below would prove
    // nothing.
    ASSERT_GT(zoom, 1.f);
    // Drags a finger a tenth of the screen's width within one frame and returns the yaw it caused.
    auto swipe = [&] {
      glm::vec2 before = view();
      ok("touch down 2 0.75 0.5");
      ok("touch move 2 0.85 0.5");
      ok("frames 1");
      ok("touch up 2 0.85 0.5");
      return turned(before.x, view().x);
    };
    // Measured before the sights go up, as the yardstick for the slowed swipe and for the weapon's
    // return.
    float hipTurn = swipe();
    const glm::vec3 atHip = held().transform().localPosition();
    ok(c.down);
    ok("frames 1");
    EXPECT_TRUE(player().aiming());
    EXPECT_FLOAT_EQ(held().transform().localPosition().x, 0.f) << "raised onto the line of sight";
    // A 60 degree view with a zoom of 1.5 narrows to 40; the swipe further down must shrink by the
    // same factor.
    EXPECT_NEAR(fov(), hip / zoom, 1e-3f);
    EXPECT_FALSE(hud().widget("CrossDot")->activeSelf());
    EXPECT_NEAR(swipe(), hipTurn / zoom, 0.2f);
    ok(c.up);
    ok("frames 1");
    EXPECT_FALSE(player().aiming());
    EXPECT_EQ(held().transform().localPosition(), atHip);
    EXPECT_NEAR(fov(), hip, 1e-3f);
    EXPECT_TRUE(hud().widget("CrossDot")->activeSelf());
  }
}

// --- aim assist and simple firing ----------------------------------------------------------------

TEST_F(Aim, TheAimAssistSlowsAThumbsSwipeNearAnEnemyOnlyWhenOn) {
  struct Case {
    const char* keys;
    bool slowed;
  };
  // A stored 0 is the default and counts as on; -1 is what switches the assist off.
  for (Case c :
       {Case{"AimAssist 0", true}, Case{"AimAssist 100", true}, Case{"AimAssist -1", false}}) {
    SCOPED_TRACE(c.keys);
    start({c.keys});
    aimAtAnEnemy();
    // One degree off the enemy, so the assist has to work near a target and not only on it.
    ok("fps look 1 0");  // just beside it
    glm::vec2 before = view();
    ok("touch down 2 0.75 0.5");
    ok("touch move 2 0.76 0.5");
    ok("frames 1");
    ok("touch up 2 0.76 0.5");
    // The full turn without assist: the swipe measured in screen heights, at 180 degrees each. On
    // a 1920 by 1080 screen, 0.01 * 1.778 * 180 is 3.2 degrees.
    float swipe = 0.01f * static_cast<float>(game.engine().screen().width) /
                  static_cast<float>(game.engine().screen().height) * 180.f;
    float turn = turned(before.x, view().x);
    if (c.slowed) {
      // At least a tenth must be lost, which keeps rounding from passing as assistance.
      EXPECT_LT(turn, swipe * 0.9f);
      EXPECT_GT(turn, 0.f) << "slowed, never stopped nor pulled back";
      EXPECT_NE(player().assistTarget(), nullptr);
    } else {
      EXPECT_NEAR(turn, swipe, 0.2f);
    }
  }
}

TEST_F(Aim, SimpleFiringFiresAtTheWeaponsRateOnlyWhileTheAimRestsOnAnEnemy) {
  struct Case {
    const char* keys;
    bool fires;
  };
  for (Case c : {Case{"SimpleFire 1", true}, Case{"SimpleFire 0", false}}) {
    SCOPED_TRACE(c.keys);
    start({c.keys, "AimAssist -1"});
    EXPECT_EQ(hud().widget("Fire")->activeSelf(), !c.fires) << "the fire button hides";
    fps::Weapon& w = held();
    // The counter is a running total, so the checks use the difference from this value.
    uint64_t shots = w.shotsFired();
    ok("fps look 180 0");  // away from everyone first: nothing to fire at
    ok("frames 10");
    EXPECT_EQ(w.shotsFired(), shots);
    aimAtAnEnemy();
    ok("frames 30");
    uint64_t fired = w.shotsFired() - shots;
    if (c.fires) {
      // Half a second at the weapon's own rate (the magazine may end it early).
      EXPECT_GE(fired, 1u);
      // At 10 shots a second the limit is 5 + 1, the extra one allowing for a shot at the very
      // start.
      EXPECT_LE(static_cast<float>(fired), std::ceil(w.fireRate * 0.5f) + 1.f);
    } else {
      EXPECT_EQ(fired, 0u);
    }
  }
}

// --- vibration -----------------------------------------------------------------------------------

TEST_F(Aim, AShotAHitTakenAndAKillVibrateAtThePlayersLevel) {
  struct Case {
    const char* level;
    const char* shot;
    const char* hit;
    const char* kill;
  };
  // Level 0 is the default and equals level 1. Level 2 doubles the strengths, 0.20 to 0.40 and
  // 0.50 to 1.00, while the durations stay the same; -1 silences all three.
  const Case cases[] = {
      {"Vibration -1", "none", "none", "none"},
      {"Vibration 0", "shot 0.20 30ms", "hit 0.50 120ms", "kill 0.40 60+50+60+50+140ms"},
      {"Vibration 1", "shot 0.20 30ms", "hit 0.50 120ms", "kill 0.40 60+50+60+50+140ms"},
      {"Vibration 2", "shot 0.40 30ms", "hit 1.00 120ms", "kill 0.80 60+50+60+50+140ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    start({c.level, "AimAssist -1"});
    // Turned away first, so the shot does not kill an enemy and add a second vibration to the
    // reply.
    ok("fps look 180 0");
    ok("key fire down");
    // The key is held for a single frame, to get one shot.
    ok("frames 1");
    ok("key fire up");
    EXPECT_EQ(run("haptics"), c.shot);
    ok("fps hurt 5");
    EXPECT_EQ(run("haptics"), c.hit);
    ok("fps kill ragdoll");
    std::string kill = run("haptics");
    // A substring is enough here because the reply may list other vibrations beside the kill's.
    EXPECT_THAT(kill, HasSubstr(c.kill));
    EXPECT_EQ(run("haptics"), "none") << "taken by the last call";
  }
}

}  // namespace
