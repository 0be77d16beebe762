// The player's heal and damage paths and the game's rules in their events: the pain overlay and
// the failed mission.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/fps/fps_world.h"

namespace fps_test {
namespace {

// Sets hit points directly, calls heal or damage, and checks the points, the pain overlay, the
// recorded events and the mission's failed flag. Most checks follow the call without a frame in
// between, because the rules run inside it. The overlay belongs to 25 points or less, death to
// less than 1, and a dead player takes neither hits nor heals.
class PlayerHealth : public FpsWorld {
 protected:
  void SetUp() override {
    FpsWorld::SetUp();
    load([this](engine::Scene& s) {
      addGround(s);
      addPlayer(s);
      addMission(s);
    });
    eng.runFrames(1);
  }
  void damage(float amount) { player->damage(amount, fps::HitInfo{}); }
};

TEST_F(PlayerHealth, HealAddsInFullOrFillsUpAndSwitchesThePainOverlay) {
  struct Case {
    const char* name;
    float hp, amount;
    bool painBefore;
    float hpAfter;
    bool painAfter;
    std::vector<std::string> trace;
  };
  // A heal that would pass the maximum, 79 + 50 = 129, is cut to 100 and leaves the overlay alone.
  // One that fits, such as 50 + 50 = 100, switches a showing overlay off; if the result is still
  // 25 or less, as with 10 + 10 = 20, it comes on again. With the overlay already off, no "pain
  // off" is raised.
  const Case cases[] = {
      {"dead player unchanged", 0.5f, 50, true, 0.5f, true, {}},
      {"fills up, overlay not switched off", 79, 50, true, 100, true, {"healed to max"}},
      {"whole amount switches it off", 20, 50, true, 70, false, {"healed in full", "pain off"}},
      {"exactly to the maximum is in full",
       50,
       50,
       true,
       100,
       false,
       {"healed in full", "pain off"}},
      {"still in pain: off, then on again",
       10,
       10,
       true,
       20,
       true,
       {"healed in full", "pain off", "pain on"}},
      {"out of pain stays off", 5, 50, false, 55, false, {"healed in full"}},
  };
  recordEvents();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player->maxHitPoints = 100;
    player->hitPoints = c.hp;
    // Set by hand, so a case can pair an overlay state with hit points that would not normally go
    // with it, such as 5 points and no pain.
    painFade->setActive(c.painBefore);
    trace.clear();
    player->heal(c.amount);
    EXPECT_FLOAT_EQ(player->hitPoints, c.hpAfter);
    EXPECT_EQ(painFade->activeSelf(), c.painAfter);
    EXPECT_EQ(trace, c.trace);
  }
}

TEST_F(PlayerHealth, PainOverlaySwitchesOnAtTwentyFiveOrLessAfterDamage) {
  struct Case {
    float hp, amount;
    bool pain;
  };
  // The remainders are 26, 25, 20 and 25.5. The last one shows that the value is compared
  // unrounded.
  const Case cases[] = {{100, 74, false}, {100, 75, true}, {30, 10, true}, {26, 0.5f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hp << " - " << c.amount);
    // The previous case may have left the overlay on, which would hide a missing switch.
    painFade->setActive(false);
    player->hitPoints = c.hp;
    damage(c.amount);
    EXPECT_FLOAT_EQ(player->hitPoints, c.hp - c.amount);
    EXPECT_EQ(painFade->activeSelf(), c.pain);
  }
}

TEST_F(PlayerHealth, KillingHitRaisesDeathAtOnceAndFailsTheMission) {
  recordEvents();
  player->hitPoints = 10;
  damage(10);
  // Inside the same call: no frame has run since.
  EXPECT_TRUE(player->isDead());
  EXPECT_TRUE(mission->levelFailedCalled);
  EXPECT_EQ(trace, (std::vector<std::string>{"player damaged", "pain on", "player died"}));
  // Stops the test here if the log is empty, since back() on an empty list is undefined.
  ASSERT_FALSE(eng.log().lines().empty());
  EXPECT_EQ(eng.log().lines().back(), "LevelFailed");

  // Dead: further hits and heals change nothing and raise nothing.
  trace.clear();
  damage(5);
  player->heal(50);
  EXPECT_FLOAT_EQ(player->hitPoints, 0);
  EXPECT_TRUE(trace.empty());
}

TEST_F(PlayerHealth, DeathIsBelowOneHitPoint) {
  struct Case {
    float amount;
    bool dead;
  };
  // Of 10 points, 9 leaves exactly 1 and the player lives, while 9.5 leaves 0.5 and counts as dead
  // although it is above zero.
  for (Case c : {Case{9, false}, Case{9.5f, true}, Case{10, true}, Case{500, true}}) {
    SCOPED_TRACE(c.amount);
    // A dead player refuses further damage and the mission stays failed, so each amount needs a
    // new scene.
    load([this](engine::Scene& s) {
      addPlayer(s);
      addMission(s);
    });
    player->hitPoints = 10;
    damage(c.amount);
    EXPECT_EQ(player->isDead(), c.dead);
    EXPECT_EQ(mission->levelFailedCalled, c.dead);
  }
}

TEST_F(PlayerHealth, DeadPlayerStopsMovingAndItsCameraFalls) {
  SceneObject* cam = player->cameraObject();
  glm::vec3 camBefore = cam->transform.localPosition();
  damage(100);
  glm::vec3 before = player->transform().position();
  eng.input().setKey(engine::Key::Forward, true);
  eng.runFrames(60);
  eng.input().setKey(engine::Key::Forward, false);
  glm::vec3 after = player->transform().position();
  EXPECT_NEAR(after.x, before.x, 1e-3f);
  EXPECT_NEAR(after.z, before.z, 1e-3f);
  // The local position is compared, so the camera must have dropped relative to its parent; a
  // sinking player alone would not pass.
  EXPECT_LT(cam->transform.localPosition().y, camBefore.y - 0.5f);
}

TEST_F(PlayerHealth, BadAmountsAreRefusedAndLogged) {
  // NaN needs its own case because every ordered comparison with it is false, so a plain test for
  // negative amounts would let it through.
  const float bad[] = {-5.f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity()};
  for (float amount : bad) {
    SCOPED_TRACE(amount);
    player->hitPoints = 50;
    size_t lines = eng.log().lines().size();
    damage(amount);
    player->heal(amount);
    EXPECT_FLOAT_EQ(player->hitPoints, 50);
    // One line from damage and one from heal: each call refuses and logs by itself.
    EXPECT_EQ(eng.log().lines().size(), lines + 2);
  }
  EXPECT_FALSE(player->isDead());
}

}  // namespace
}  // namespace fps_test
