// Enemy deaths (ragdoll or plain), killing head shots and the game's rules in their events: the
// enemy counter and the head-shot label.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "tests/fps/fps_world.h"

namespace fps_test {
namespace {

using Trace = std::vector<std::string>;

// Checks what a call to applyDamage sets off: death events, the enemy counter, the head-shot label
// and the sounds. Recording starts before build loads a mission of three with two ragdoll enemies,
// a and b, and one plain enemy. bodyShot and headShot send a player's hit to the agent together
// with the part it struck, and the tests compare the recorded trace in order. Tests that need a
// known start set the label first and clear the trace after it, so only the shot's own events
// remain.
class EnemyDeath : public FpsWorld {
 protected:
  EnemyParts a, b, plain;

  void SetUp() override {
    FpsWorld::SetUp();
    recordEvents();
    build();
  }
  void build() {
    load([this](engine::Scene& s) {
      addGround(s);
      addPlayer(s);
      addMission(s, 3);
      a = addEnemy(s, {0, 0, 6}, true, nullptr, "A");
      b = addEnemy(s, {3, 0, 6}, true, nullptr, "B");
      plain = addEnemy(s, {-3, 0, 6}, false, nullptr, "Plain");
    });
    eng.runFrames(1);
  }
  // The default of 150 is more than an enemy's 100 hit points, so a shot without an amount kills.
  void bodyShot(EnemyParts& e, float amount = 150) {
    e.agent->applyDamage(amount, playerHitFrom(*e.body, 6), e.body);
  }
  void headShot(EnemyParts& e, float distance = 6, float amount = 150) {
    e.agent->applyDamage(amount, playerHitFrom(*e.head, distance), e.head);
  }
};

TEST_F(EnemyDeath, RagdollDeathLowersTheCounterByOneThenHidesTheLabel) {
  headShotText->setActive(true);
  trace.clear();
  bodyShot(a);
  EXPECT_EQ(trace, (Trace{"ragdoll death", "label off"}));
  EXPECT_EQ(counter->enemyCount, 2);
  EXPECT_TRUE(a.agent->isDead());
  EXPECT_TRUE(a.agent->ragdollActive());
  // While the enemy lives its bodies are kinematic and ignore gravity; they must be released here
  // or the head would not drop below.
  for (engine::RigidBody* body : a.agent->ragdollBodies()) EXPECT_FALSE(body->isKinematic());

  // The bodies are the solver's now: the head drops.
  float headY = a.head->transform().position().y;
  eng.runFrames(60);
  EXPECT_LT(a.head->transform().position().y, headY - 0.3f);
}

TEST_F(EnemyDeath, CorpseHitHidesTheLabelAgainWithoutCounting) {
  bodyShot(a);
  headShotText->setActive(true);
  trace.clear();
  bodyShot(a, 1);
  bodyShot(a, 0);  // still at 0 or below: a death event all the same
  // The first hit finds the label on and hides it; the second finds it off already, so only the
  // corpse hit itself is recorded.
  EXPECT_EQ(trace, (Trace{"ragdoll corpse hit", "label off", "ragdoll corpse hit"}));
  EXPECT_EQ(counter->enemyCount, 2);
}

TEST_F(EnemyDeath, PlainDeathNeitherCountsNorHidesTheLabel) {
  ASSERT_EQ(plain.agent->ragdollBodies().size(), 1u);
  headShotText->setActive(true);
  trace.clear();
  bodyShot(plain);
  bodyShot(plain, 5);  // the corpse
  // A plain enemy reports the same event for its death and for a hit on its corpse, unlike a
  // ragdoll.
  EXPECT_EQ(trace, (Trace{"plain death", "plain death"}));
  EXPECT_EQ(counter->enemyCount, 3);
  EXPECT_TRUE(headShotText->activeSelf());
  EXPECT_TRUE(plain.agent->isDead());
  EXPECT_FALSE(plain.agent->ragdollActive());

  eng.runFrames(60);  // it falls over
  // The y of a unit up vector is the cosine of the tilt: 1 when standing, and below 0.2 once it
  // leans more than about 78 degrees.
  EXPECT_LT(plain.agent->transform().up().y, 0.2f);
}

TEST_F(EnemyDeath, DeathEventComesBeforeTheHeadShotEvent) {
  headShot(a);
  // The death rule hides the label and the head-shot rule shows it, so the order decides the
  // result: the other way round the label would end up hidden. No "label off" appears here because
  // the label was not showing yet.
  EXPECT_EQ(trace, (Trace{"ragdoll death", "head shot", "label on"}));
  EXPECT_EQ(eng.audio().played(), (Trace{"part-headshot", "board-headshot"}));

  // The next enemy killed by a head shot: the label goes off and on again at once.
  trace.clear();
  headShot(b);
  EXPECT_EQ(trace, (Trace{"ragdoll death", "label off", "head shot", "label on"}));
  EXPECT_TRUE(headShotText->activeSelf());
  EXPECT_EQ(counter->enemyCount, 1);
}

TEST_F(EnemyDeath, KillingHeadShotNeedsEveryCondition) {
  struct Case {
    const char* name;
    bool fromPlayer, explosion, onHead;
    float amount, distance;
    bool counts;
  };
  // The first row meets every condition and each later row breaks one of them. The distance limit
  // is strict: 14.9 counts and 15 does not. In the last row 10 damage leaves 90 of 100 hit points,
  // so there is no death to count.
  const Case cases[] = {
      {"14.9 units", true, false, true, 150, 14.9f, true},
      {"15 units", true, false, true, 150, 15.f, false},
      {"not from the player", false, false, true, 150, 5, false},
      {"an explosion", true, true, true, 150, 5, false},
      {"a part without a head-shot sound", true, false, false, 150, 5, false},
      {"not killing", true, false, true, 10, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new scene for each case, because a dead enemy, a counted head or a visible label would
    // carry over into the next one.
    build();
    fps::BodyPart* part = c.onHead ? a.head : a.body;
    fps::HitInfo hit = playerHitFrom(*part, c.distance);
    hit.fromPlayer = c.fromPlayer;
    hit.explosion = c.explosion;
    a.agent->applyDamage(c.amount, hit, part);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "head shot"), c.counts ? 1 : 0);
    EXPECT_EQ(headShotText->activeSelf(), c.counts);
    EXPECT_EQ(count("board-headshot"), c.counts ? 1 : 0);
    EXPECT_EQ(part->headShotCounted(), c.counts);
  }
}

TEST_F(EnemyDeath, HeadShotCountsOncePerBodyPart) {
  headShot(a);
  headShot(a);  // the corpse's head again
  // The mark sits on the body part, so a second hit on the same head adds nothing, while the other
  // enemy's head has a mark of its own.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "head shot"), 1);
  EXPECT_EQ(count("board-headshot"), 1);
  headShot(b);  // another head still counts
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "head shot"), 2);
}

TEST_F(EnemyDeath, CounterSaturatesInsteadOfWrapping) {
  // One less than the lowest int32_t is signed overflow, which is undefined in C++, so the counter
  // has to stay where it is.
  counter->enemyCount = std::numeric_limits<int32_t>::min();
  bodyShot(a);
  EXPECT_EQ(counter->enemyCount, std::numeric_limits<int32_t>::min());
}

TEST_F(EnemyDeath, BadDamageIsRefused) {
  size_t lines = eng.log().lines().size();
  // Subtracting a negative amount would heal the enemy. NaN would be worse: it spreads into the
  // hit points, and every later comparison with zero is then false, so the enemy could not die.
  a.agent->applyDamage(-500, playerHitFrom(*a.body, 6), a.body);
  a.agent->applyDamage(std::numeric_limits<float>::quiet_NaN(), playerHitFrom(*a.body, 6));
  EXPECT_FLOAT_EQ(a.agent->hitPoints, 100);
  // One log line for each refused call, and no event from either.
  EXPECT_EQ(eng.log().lines().size(), lines + 2);
  EXPECT_TRUE(trace.empty());
}

}  // namespace
}  // namespace fps_test
