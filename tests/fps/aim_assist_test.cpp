// The aim's helpers for thumbs: the assist that slows a swipe near an enemy in sight and follows a
// little of its drift (never a snap, never through a wall, never the mouse), and the narrower
// spread of a weapon raised to the eye.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/save_store.h"
#include "tests/fps/fps_world.h"

namespace fps_test {
namespace {

class AimAssist : public FpsWorld {
 protected:
  EnemyParts enemy;

  void build(bool withWall = false) {
    load([=, this](engine::Scene& s) {
      addGround(s);
      addPlayer(s);
      addMission(s);
      enemy = addEnemy(s, {0, 0, 8});
      if (withWall) addBox(s, "Wall", {0, 1.5f, 4}, {4, 3, 0.2f});
    });
    eng.runFrames(1);
    // Just beside the enemy's middle.
    player->aimAt(enemy.body->transform().position());
    player->turn(2.f, 0.f);
  }
  // The player's turn in one frame of a look of `degrees` to the right.
  float swipe(float degrees, bool mouse = false) {
    float before = player->yaw();
    eng.input().look = {degrees, 0.f};
    eng.input().mouseLook = mouse;
    eng.runFrames(1);
    eng.input().look = glm::vec2(0.f);
    eng.input().mouseLook = false;
    return std::remainder(player->yaw() - before, 360.f);
  }
};

TEST_F(AimAssist, ASwipeSlowsOnlyNearAnEnemyInSightAndNeverForTheMouse) {
  struct Case {
    const char* what;
    int32_t strength;  // the stored setting
    bool wall;
    bool mouse;
    float awayDegrees;  // turned further off the enemy first
    bool slowed;
  };
  const Case cases[] = {
      {"in sight, default strength", 0, false, false, 0, true},
      {"in sight, full strength", 100, false, false, 0, true},
      {"switched off", -1, false, false, 0, false},
      {"behind a wall", 100, true, false, 0, false},
      {"the mouse", 100, false, true, 0, false},
      {"well away from the aim", 100, false, false, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng.store().setInt(fps::PlayerController::kAimAssistKey, c.strength);
    build(c.wall);
    player->turn(c.awayDegrees, 0.f);
    float turn = swipe(1.f, c.mouse);
    if (c.slowed) {
      EXPECT_LT(turn, 0.9f);
      EXPECT_GT(turn, 0.f);
      EXPECT_EQ(player->assistTarget(), enemy.agent);
    } else {
      EXPECT_NEAR(turn, 1.f, 1e-3f);
      EXPECT_EQ(player->assistTarget(), nullptr);
    }
  }
}

TEST_F(AimAssist, TheAimFollowsPartOfAnEnemysDriftAndNeverAllOfIt) {
  eng.store().setInt(fps::PlayerController::kAimAssistKey, 100);
  build();
  swipe(0.01f);  // the assist takes the enemy
  ASSERT_EQ(player->assistTarget(), enemy.agent);
  // The enemy steps 0.3 m to the player's right: about 2.1 degrees at 8 m.
  glm::vec3 p = enemy.agent->transform().position();
  enemy.agent->transform().setPosition(p + glm::vec3(0.3f, 0.f, 0.f));
  float drift = glm::degrees(std::atan2(0.3f, 8.f));
  float turn = swipe(0.01f);
  EXPECT_GT(turn, drift * 0.25f);
  EXPECT_LT(turn, drift * 0.75f) << "a little of the drift, no snap onto the enemy";
}

TEST_F(AimAssist, DownTheSightsAWeaponSpreadsLess) {
  // Shots at a far wall: the widest miss of many, from the hip and from the sights.
  auto widest = [&](bool aiming) {
    load([&](engine::Scene& s) {
      addGround(s);
      addPlayer(s);
      addBox(s, "Wall", {0, 1.6f, 20}, {40, 20, 0.2f});
    });
    gun->spread = 6.f;
    gun->aimSpread = 0.25f;
    eng.input().setKey(engine::Key::Aim, aiming);
    eng.runFrames(1);
    EXPECT_EQ(player->aiming(), aiming);
    float most = 0.f;
    for (int i = 0; i < 200; ++i) {
      fps::ShotResult shot = gun->shoot(*player);
      if (!shot.hit) continue;
      glm::vec3 to = glm::normalize(shot.point - player->aimOrigin());
      most = std::max(
          most,
          glm::degrees(std::acos(std::clamp(glm::dot(to, player->aimDirection()), -1.f, 1.f))));
    }
    eng.input().setKey(engine::Key::Aim, false);
    return most;
  };
  float hip = widest(false), sights = widest(true);
  EXPECT_GT(hip, 4.f);
  EXPECT_LE(hip, 6.01f);
  EXPECT_LE(sights, 1.51f);
  EXPECT_GT(sights, 0.5f);
}

}  // namespace
}  // namespace fps_test
