// The driver's "fps" commands: each acts through the package's own paths, so the game's rules
// answer exactly as in play.
#include <gtest/gtest.h>

#include <cmath>

#include "app/driver.h"
#include "tests/fps/fps_world.h"

namespace fps_test {
namespace {

// Sends text lines to the driver and checks both the reply and what changed in the scene: hit
// points, overlays, the enemy counter, the view, the gun. SetUp builds a new scene for each test,
// with two ragdoll enemies, a plain one and a usable box. The driver works on the fixture's own
// engine, so a test can mix commands with direct calls on the same objects. Steps within a test
// build on each other, so their order matters.
class FpsCommands : public FpsWorld {
 protected:
  app::Driver driver{eng};
  EnemyParts ragdoll, plain, far;
  SceneObject* kit = nullptr;

  void SetUp() override {
    FpsWorld::SetUp();
    load([this](engine::Scene& s) {
      addGround(s);
      addPlayer(s);
      addMission(s, 3);
      // Each route is one point at its enemy's own feet, so enemy and route share the coordinates
      // that the listing test expects.
      fps::PatrolRoute& r0 = addRoute(s, {{0, 0, 10}}, "R0");
      fps::PatrolRoute& r1 = addRoute(s, {{5, 0, 12}}, "R1");
      fps::PatrolRoute& r2 = addRoute(s, {{-3, 0, 40}}, "R2");
      ragdoll = addEnemy(s, {0, 0, 10}, true, &r0, "Ragdoll");
      plain = addEnemy(s, {5, 0, 12}, false, &r1, "Plain");
      far = addEnemy(s, {-3, 0, 40}, true, &r2, "Far");
      kit = &addBox(s, "Kit", {6, 0.15f, -5}, glm::vec3(0.3f));
      kit->tag = "Usable";
    });
    eng.runFrames(1);
  }
  std::string run(const std::string& line) { return driver.execute(line).value_or("<nothing>"); }
};

TEST_F(FpsCommands, HitPointsAndHurt) {
  EXPECT_EQ(run("fps hp"), "100");
  EXPECT_EQ(run("fps hurt 27.5"), "ok");
  EXPECT_EQ(run("fps hp"), "72.5");
  EXPECT_FALSE(painFade->activeSelf());
  EXPECT_EQ(run("fps hurt 50"), "ok");
  // The first hit leaves 72.5 and the overlay off; the second leaves 72.5 - 50 = 22.5, low enough
  // to switch it on.
  EXPECT_TRUE(painFade->activeSelf());
  // 1e40 is a well-formed number but beyond a float's range of about 3.4e38, so it must be refused
  // like text or a negative.
  for (const char* bad : {"fps hurt", "fps hurt -1", "fps hurt ten", "fps hurt 1e40"})
    EXPECT_EQ(run(bad).rfind("error: ", 0), 0u) << bad;
  EXPECT_EQ(run("fps hurt 100"), "ok");
  EXPECT_TRUE(mission->levelFailedCalled);
  EXPECT_EQ(run("fps hurt 1"), "error: the player is dead");
}

TEST_F(FpsCommands, EnemiesListsTheLivingWithTheirRoutes) {
  EXPECT_EQ(run("fps enemies"), "0@(0.0,0.0,10.0) 1@(5.0,0.0,12.0) 2@(-3.0,0.0,40.0)");
  plain.agent->applyDamage(500, fps::HitInfo{});
  EXPECT_EQ(run("fps enemies"), "0@(0.0,0.0,10.0) 2@(-3.0,0.0,40.0)");
}

TEST_F(FpsCommands, KillsOfEachKindGoThroughTheGamesRules) {
  EXPECT_EQ(run("fps kill ragdoll"), "ok");  // the nearest: "Ragdoll"
  EXPECT_TRUE(ragdoll.agent->ragdollActive());
  EXPECT_FALSE(ragdoll.head->headShotCounted());  // a body shot
  EXPECT_EQ(counter->enemyCount, 2);

  EXPECT_EQ(run("fps kill plain"), "ok");
  EXPECT_TRUE(plain.agent->isDead());
  // Only the ragdoll deaths lower the counter here: it goes from 3 to 2, stays at 2 for the plain
  // kill, then drops to 1 after the headshot, though nobody is left alive.
  EXPECT_EQ(counter->enemyCount, 2);
  EXPECT_EQ(run("fps kill plain"), "error: no living plain enemy");

  EXPECT_EQ(run("fps kill headshot"), "ok");  // "Far", 40 m off: the player walks up
  EXPECT_TRUE(far.head->headShotCounted());
  EXPECT_TRUE(headShotText->activeSelf());
  EXPECT_EQ(counter->enemyCount, 1);
  EXPECT_EQ(run("fps enemies"), "none");
  EXPECT_EQ(run("fps kill ragdoll"), "error: no living ragdoll enemy");
  EXPECT_EQ(run("fps kill everyone"), "error: fps kill needs ragdoll, plain or headshot");
}

TEST_F(FpsCommands, UseTakesTheNearestKit) {
  EXPECT_EQ(run("fps use"), "ok");
  EXPECT_EQ(mission->healChances, 1);
  EXPECT_FALSE(kit->activeSelf());
  EXPECT_EQ(run("fps use"), "error: nothing Usable in the scene");
}

TEST_F(FpsCommands, WeaponShowsTheHeldPosition) {
  EXPECT_EQ(run("fps weapon"), "1");
}

TEST_F(FpsCommands, LookAimPosAndAmmoReportAndTurnTheView) {
  EXPECT_EQ(run("fps pos"), "0.0 0.9 0.0 yaw 0.0 pitch 0.0");
  EXPECT_EQ(run("fps look 90 10"), "ok");
  EXPECT_EQ(run("fps pos"), "0.0 0.9 0.0 yaw 90.0 pitch 10.0");
  // The pitch stops at its limit; a turn goes round.
  EXPECT_EQ(run("fps look 300 200"), "ok");
  // Look adds to the current angles: yaw 90 + 300 = 390 wraps to 30, and pitch 10 + 200 = 210 is
  // held at 85.
  EXPECT_EQ(run("fps pos"), "0.0 0.9 0.0 yaw 30.0 pitch 85.0");
  // Onto the enemy at (5, 0, 12): straight ahead along the floor, a little down to its body.
  EXPECT_EQ(run("fps aim Plain"), "ok");
  // Yaw 0 faces +Z and grows towards +X, so x is the first argument: atan2(5, 12) is about 22.6
  // degrees.
  float yaw = glm::degrees(std::atan2(5.f, 12.f));
  EXPECT_NEAR(player->yaw(), yaw, 0.1f);
  EXPECT_LT(player->pitch(), 0.f);
  engine::RaycastHit hit;
  ASSERT_TRUE(player->aimRaycast(100, hit));
  EXPECT_EQ(hit.object->getComponentInParent<fps::EnemyAgent>(), plain.agent);

  EXPECT_EQ(run("fps ammo"), std::to_string(gun->ammoInMagazine) + " " +
                                 std::to_string(gun->spareAmmo));
  gun->ammoInMagazine = 0;
  gun->startReload();
  EXPECT_EQ(run("fps ammo"), "0 " + std::to_string(gun->spareAmmo) + " reloading");

  for (const char* bad : {"fps look", "fps look 1", "fps look a b", "fps look 1 nan", "fps aim",
                          "fps aim Nobody", "fps ammo 1", "fps pos x"})
    EXPECT_EQ(run(bad).rfind("error: ", 0), 0u) << bad;
}

TEST_F(FpsCommands, EveryCommandNeedsAPlayer) {
  load([this](engine::Scene& s) { addMission(s); });
  // The scene also lacks enemies and usable objects, so the missing player has to be reported
  // before a missing target.
  for (const char* line : {"fps hp", "fps hurt 5", "fps kill plain", "fps use", "fps weapon",
                           "fps look 1 1", "fps aim Player", "fps ammo", "fps pos"})
    EXPECT_EQ(run(line), "error: no player in the scene") << line;
  EXPECT_EQ(run("fps enemies"), "none");
}

}  // namespace
}  // namespace fps_test
