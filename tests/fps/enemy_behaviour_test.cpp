// Enemies on their own: patrolling the route in a loop, noticing a visible player, turning and
// firing at it, not through walls, and going back to the route when the player stays hidden.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/fps/fps_world.h"

namespace fps_test {
namespace {

constexpr int kFramesPerSecond = 60;

class EnemyBehaviour : public FpsWorld {
 protected:
  EnemyParts enemy;
  fps::PatrolRoute* route = nullptr;

  // The player at the origin; an enemy on a one-point route 10 m ahead, looking away from the
  // player; optionally a wall between them.
  void build(bool wall, glm::vec3 playerFeet = {0, 0, 0}) {
    load([=, this](engine::Scene& s) {
      addGround(s);
      addPlayer(s, playerFeet);
      route = &addRoute(s, {{0, 0, 10}});
      enemy = addEnemy(s, {0, 0, 10}, true, route);
      enemy.agent->transform().setLocalRotation(glm::quat(1, 0, 0, 0));  // faces +Z
      enemy.agent->sightRange = 25;
      enemy.agent->damage = 10;
      enemy.agent->fireRate = 2;
      enemy.agent->loseInterestTime = 3;
      if (wall) addBox(s, "Wall", {0, 1.5f, 5}, {6, 3, 0.3f});
    });
    eng.runFrames(1);
  }
  float facingPlayer() const {
    glm::vec3 to = player->centre() - enemy.agent->transform().position();
    to.y = 0;
    return glm::dot(glm::normalize(to), enemy.agent->transform().forward());
  }
};

TEST_F(EnemyBehaviour, PatrolsItsRouteInALoop) {
  const std::vector<glm::vec3> points = {{0, 0, 10}, {4, 0, 10}, {4, 0, 14}, {0, 0, 14}};
  load([&](engine::Scene& s) {
    addGround(s);
    route = &addRoute(s, points);
    enemy = addEnemy(s, points[0], true, route);
  });
  std::vector<size_t> visited;
  for (int i = 0; i < 15 * kFramesPerSecond; ++i) {
    eng.runFrames(1);
    size_t now = enemy.agent->routePointIndex();
    if (visited.empty() || visited.back() != now) {
      visited.push_back(now);
      // The point before this one has just been reached.
      glm::vec3 reached = points[(now + points.size() - 1) % points.size()];
      EXPECT_LT(glm::distance(enemy.agent->transform().position(), reached), 0.25f);
    }
  }
  // It starts on point 0, so its first target is point 1.
  ASSERT_GE(visited.size(), 6u);
  const std::vector<size_t> loop = {1, 2, 3, 0, 1, 2};
  EXPECT_EQ(std::vector<size_t>(visited.begin(), visited.begin() + 6), loop);
  EXPECT_EQ(enemy.agent->state(), fps::EnemyState::Patrol);
}

TEST_F(EnemyBehaviour, TurnsToAVisiblePlayerAndFiresThroughItsDamagePath) {
  build(false);
  recordEvents();
  eng.runFrames(1);
  EXPECT_EQ(enemy.agent->state(), fps::EnemyState::Attack);
  eng.runFrames(3 * kFramesPerSecond);
  EXPECT_GT(facingPlayer(), 0.98f);
  EXPECT_LT(player->hitPoints, 100.f);
  EXPECT_NE(std::find(trace.begin(), trace.end(), "player damaged"), trace.end());
}

TEST_F(EnemyBehaviour, DoesNotSeeOrShootThroughAWall) {
  build(true);
  eng.runFrames(5 * kFramesPerSecond);
  EXPECT_FLOAT_EQ(player->hitPoints, 100);
  EXPECT_EQ(enemy.agent->state(), fps::EnemyState::Patrol);
}

TEST_F(EnemyBehaviour, DoesNotNoticeAPlayerBeyondSightRange) {
  build(false, {0, 0, -20});  // 30 m away
  eng.runFrames(3 * kFramesPerSecond);
  EXPECT_FLOAT_EQ(player->hitPoints, 100);
  EXPECT_EQ(enemy.agent->state(), fps::EnemyState::Patrol);
}

TEST_F(EnemyBehaviour, LosesInterestAfterThePlayerStaysHidden) {
  build(true, {0, 0, 8});  // in front of the wall, close to the enemy
  eng.runFrames(10);
  ASSERT_EQ(enemy.agent->state(), fps::EnemyState::Attack);
  player->transform().setPosition({0, 0.9f, 0});  // behind the wall
  eng.runFrames(2 * kFramesPerSecond);
  EXPECT_EQ(enemy.agent->state(), fps::EnemyState::Attack);
  eng.runFrames(2 * kFramesPerSecond);
  EXPECT_EQ(enemy.agent->state(), fps::EnemyState::Patrol);
}

TEST_F(EnemyBehaviour, DeadEnemyStopsFiring) {
  build(false);
  eng.runFrames(kFramesPerSecond);
  enemy.agent->applyDamage(500, fps::HitInfo{}, enemy.body);
  float hp = player->hitPoints;
  eng.runFrames(3 * kFramesPerSecond);
  EXPECT_FLOAT_EQ(player->hitPoints, hp);
}

TEST_F(EnemyBehaviour, FrozenGameHoldsFire) {
  build(false);
  eng.time().timeScale = 0;
  eng.runFrames(3 * kFramesPerSecond);
  eng.time().timeScale = 1;
  EXPECT_FLOAT_EQ(player->hitPoints, 100);
}

TEST_F(EnemyBehaviour, PartsStayKinematicWhileTheEnemyLives) {
  load([this](engine::Scene& s) {
    addGround(s);
    enemy = addEnemy(s, {0, 0, 10});
    for (SceneObject* part : enemy.agent->object().children())
      if (auto* body = part->getComponent<engine::RigidBody>()) body->setKinematic(false);
  });
  float headY = enemy.head->transform().position().y;
  eng.runFrames(kFramesPerSecond);
  EXPECT_FLOAT_EQ(enemy.head->transform().position().y, headY);
  for (engine::RigidBody* body : enemy.agent->ragdollBodies()) EXPECT_TRUE(body->isKinematic());
}

TEST_F(EnemyBehaviour, SameSeedSameFight) {
  std::vector<float> runs;
  for (int run = 0; run < 2; ++run) {
    eng.random().seed(7);
    build(false);
    enemy.agent->spread = 8;  // some shots miss
    eng.runFrames(5 * kFramesPerSecond);
    runs.push_back(player->hitPoints);
  }
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_LT(runs[0], 100.f);
}

// A route's points follow the tree while enemies walk it: a point destroyed, added, or moved to
// another route counts from the next frame, wherever the change came from.
TEST_F(EnemyBehaviour, RouteSeesItsPointsChange) {
  fps::PatrolRoute* other = nullptr;
  load([&](engine::Scene& s) {
    addGround(s);
    route = &addRoute(s, {{0, 0, 10}, {4, 0, 10}, {4, 0, 14}});
    other = &addRoute(s, {{20, 0, 20}}, "Other");
    enemy = addEnemy(s, {0, 0, 10}, true, route);
  });
  eng.runFrames(30);
  engine::Scene& s = *eng.scene();
  ASSERT_EQ(route->pointCount(), 3u);
  s.destroy(*s.find("Route/P1"));
  EXPECT_EQ(route->pointCount(), 2u);
  EXPECT_EQ(route->point(1), glm::vec3(4, 0, 14));
  eng.runFrames(1);
  s.createObject("P3", &route->object()).transform.setLocalPosition({0, 0, 14});
  ASSERT_EQ(route->pointCount(), 3u);
  EXPECT_EQ(route->point(2), glm::vec3(0, 0, 14));
  s.reparent(*s.find("Route/P0"), &other->object());
  EXPECT_EQ(route->pointCount(), 2u);
  EXPECT_EQ(route->startPoint(), s.find("Route/P2"));
  EXPECT_EQ(other->pointCount(), 2u);
  // A point moved by code is where the enemy walks to.
  s.find("Route/P2")->transform.setLocalPosition({8, 0, 10});
  EXPECT_EQ(route->point(0), glm::vec3(8, 0, 10));
  eng.runFrames(10 * kFramesPerSecond);
  EXPECT_LT(enemy.agent->routePointIndex(), 2u);
}

}  // namespace
}  // namespace fps_test
