// A scene without a mission controller, like the tutorial: every rule finds nothing to drive and
// goes on, and a dead player gets the scene again one second of real time later.
#include <gtest/gtest.h>

#include "tests/fps/fps_world.h"

namespace fps_test {
namespace {

class TutorialScene : public FpsWorld {
 protected:
  EnemyParts enemy;
  SceneObject* kit = nullptr;
  int builds = 0;

  void SetUp() override {
    FpsWorld::SetUp();
    load(
        [this](engine::Scene& s) {
          ++builds;
          addGround(s);
          addPlayer(s);
          addBoard(s);
          counter = &s.createObject("Counter").addComponent<missions::EnemySpawnScript>();
          counter->enemyCount = 1;
          enemy = addEnemy(s, {0, 0, 6});
          kit = &addBox(s, "Kit", {0, 1.6f, 2}, glm::vec3(0.3f));
          kit->tag = "Usable";
        },
        "Tutorial");
    eng.runFrames(1);
  }
  void TearDown() override {
    eng.time().timeScale = 1;
    FpsWorld::TearDown();
  }
};

TEST_F(TutorialScene, PlayerDeathRestartsTheSceneAfterOneSecondOfRealTime) {
  for (float timeScale : {1.f, 0.f}) {
    SCOPED_TRACE(timeScale);
    eng.time().timeScale = timeScale;
    int before = builds;
    fps::PlayerController* dead = player;
    eng.dispatch([&] { player->damage(100, fps::HitInfo{}); });
    EXPECT_TRUE(dead->isDead());
    eng.runFrames(58);
    EXPECT_EQ(builds, before);
    eng.runFrames(3);
    ASSERT_EQ(builds, before + 1);
    EXPECT_EQ(eng.scene()->name(), "Tutorial");
    EXPECT_EQ(fps::PlayerController::instance, player);
    EXPECT_FLOAT_EQ(player->hitPoints, 100);
    EXPECT_FALSE(player->isDead());
  }
}

TEST_F(TutorialScene, OtherRulesFindNoControllerAndGoOn) {
  player->hitPoints = 30;
  player->damage(10, fps::HitInfo{});
  player->heal(50);
  EXPECT_FLOAT_EQ(player->hitPoints, 70);

  // The counter and the sound board are there; the label is not.
  enemy.agent->applyDamage(500, playerHitFrom(*enemy.head, 6), enemy.head);
  EXPECT_EQ(counter->enemyCount, 0);
  EXPECT_EQ(count("board-headshot"), 1);

  // Nothing keeps a heal chance here, so the kit stays where it is.
  player->aimAt(kit->transform.position());
  player->pressUse();
  EXPECT_TRUE(player->releaseUse());
  EXPECT_TRUE(kit->activeSelf());
  EXPECT_EQ(count("board-pickup"), 0);
}

TEST_F(TutorialScene, RulesGoOnWithoutAnyGameScript) {
  load(
      [this](engine::Scene& s) {
        addGround(s);
        addPlayer(s);
        enemy = addEnemy(s, {0, 0, 6});
      },
      "Bare");
  eng.runFrames(1);
  enemy.agent->applyDamage(500, playerHitFrom(*enemy.head, 6), enemy.head);
  enemy.agent->applyDamage(5, playerHitFrom(*enemy.head, 6), enemy.head);
  EXPECT_TRUE(enemy.head->headShotCounted());
  eng.dispatch([&] { player->damage(500, fps::HitInfo{}); });
  eng.runFrames(61);
  EXPECT_EQ(eng.scene()->name(), "Bare");
  EXPECT_FALSE(player->isDead());  // the scene started again
}

}  // namespace
}  // namespace fps_test
