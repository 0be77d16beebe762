// The player's weapons: hitscan shots from the camera into the enemies' hit locations, rate,
// magazine and reload, and the weapon set's start on the armoury's weapon.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "tests/fps/fps_world.h"

namespace fps_test {
namespace {

class WeaponShots : public FpsWorld {
 protected:
  EnemyParts enemy;
  SceneObject* wall = nullptr;

  void build(float enemyZ = 6, bool withWall = false) {
    load([=, this](engine::Scene& s) {
      addGround(s);
      addPlayer(s);
      addMission(s);
      enemy = addEnemy(s, {0, 0, enemyZ});
      if (withWall) wall = &addBox(s, "Wall", {0, 1.5f, 3}, {4, 3, 0.2f});
    });
    eng.runFrames(1);
  }
};

TEST_F(WeaponShots, ShotDealsDamageTimesTheMultiplierOfThePartItHits) {
  struct Case {
    const char* part;
    float multiplier;
    float hpAfter;
  };
  for (Case c : {Case{"Body", 1, 50}, Case{"Body", 0.5f, 75}, Case{"Head", 4, -100}}) {
    SCOPED_TRACE(testing::Message() << c.part << " x" << c.multiplier);
    build();
    fps::BodyPart* part = std::string(c.part) == "Head" ? enemy.head : enemy.body;
    part->damageMultiplier = c.multiplier;
    player->aimAt(part->transform().position());
    fps::ShotResult shot = gun->shoot(*player);
    EXPECT_EQ(shot.part, part);
    EXPECT_EQ(shot.enemy, enemy.agent);
    EXPECT_FLOAT_EQ(enemy.agent->hitPoints, c.hpAfter);
  }
}

TEST_F(WeaponShots, ShotStopsAtAWall) {
  build(6, true);
  player->aimAt(enemy.body->transform().position());
  fps::ShotResult shot = gun->shoot(*player);
  EXPECT_EQ(shot.object, wall);
  EXPECT_EQ(shot.enemy, nullptr);
  EXPECT_FLOAT_EQ(enemy.agent->hitPoints, 100);
}

TEST_F(WeaponShots, HeadShotFromThePlayerCountsOnlyFromCloseBy) {
  // The hit carries the player's position: the head is ~14.03 units from it at z 14.
  struct Case {
    float enemyZ;
    bool counts;
  };
  for (Case c : {Case{14, true}, Case{16, false}}) {
    SCOPED_TRACE(c.enemyZ);
    build(c.enemyZ);
    player->aimAt(enemy.head->transform().position());
    gun->shoot(*player);
    EXPECT_TRUE(enemy.agent->isDead());
    EXPECT_EQ(enemy.head->headShotCounted(), c.counts);
    EXPECT_EQ(headShotText->activeSelf(), c.counts);
  }
}

TEST_F(WeaponShots, RateMagazineAndReloadLimitTheShots) {
  build();
  gun->fireRate = 5;
  gun->magazine = 3;
  gun->maxSpareAmmo = 10;
  gun->reloadTime = 1;
  gun->fillAmmo();
  player->aimAt({0, 30, 1});  // the sky: nothing dies

  EXPECT_TRUE(gun->tryFire(*player));
  EXPECT_FALSE(gun->tryFire(*player));  // 0.2 s between shots
  eng.runFrames(13);
  EXPECT_TRUE(gun->tryFire(*player));
  eng.runFrames(13);
  EXPECT_TRUE(gun->tryFire(*player));
  EXPECT_EQ(gun->ammoInMagazine, 0);
  eng.runFrames(13);
  EXPECT_FALSE(gun->tryFire(*player));  // empty: reloads instead
  EXPECT_TRUE(gun->reloading());
  eng.runFrames(30);
  EXPECT_FALSE(gun->tryFire(*player));
  eng.runFrames(31);
  // The magazine is full as soon as the reload ends, before anyone fires again (a HUD shows it).
  EXPECT_FALSE(gun->reloading());
  EXPECT_EQ(gun->ammoInMagazine, 3);
  EXPECT_TRUE(gun->tryFire(*player));
  EXPECT_EQ(gun->ammoInMagazine, 2);
  EXPECT_EQ(gun->spareAmmo, 7);
}

TEST_F(WeaponShots, FireKeyShootsTheHeldWeaponAtItsRate) {
  build();
  gun->fireRate = 5;
  gun->damage = 1;
  player->aimAt(enemy.body->transform().position());
  int32_t before = gun->ammoInMagazine;
  eng.input().setKey(engine::Key::Fire, true);
  eng.runFrames(60);
  eng.input().setKey(engine::Key::Fire, false);
  EXPECT_EQ(before - gun->ammoInMagazine, 5);
  EXPECT_FLOAT_EQ(enemy.agent->hitPoints, 95);
}

class WeaponSetStart : public FpsWorld {
 protected:
  std::vector<fps::Weapon*> weapons;

  // Seven weapons under the camera; `owned` lists the owned positions.
  void build(std::vector<int> owned) {
    load([&, owned](engine::Scene& s) {
      addGround(s);
      addPlayer(s);
      weapons.clear();
      for (int i = 0; i < 7; ++i) {
        SceneObject& w = s.createObject("W" + std::to_string(i), player->cameraObject());
        auto& weapon = w.addComponent<fps::Weapon>();
        weapon.magazine = 10 + i;
        weapon.maxSpareAmmo = 20 + i;
        weapon.owned = std::find(owned.begin(), owned.end(), i) != owned.end();
        weapons.push_back(&weapon);
      }
      weaponSet->weapons = weapons;
    });
  }
};

// Everything is given first, so a weapon that was not owned before is held all the same; only a
// position outside the set falls back.
TEST_F(WeaponSetStart, GivesEveryWeaponThenHoldsTheChosenOneOrTheFallbackOutsideTheSet) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    int32_t activeObjectIdx;
    std::vector<int> owned;
    int32_t held;
    bool logged;
  };
  const Case cases[] = {
      {0, {1}, 1, false},   {2, {1, 3}, 3, false},  {2, {1}, 3, false}, {5, {6}, 6, false},
      {0, {}, 1, false},
      {6, {1, 6}, 0, true}, {-1, {0, 1}, 0, false}, {-9, {1}, 0, true}, {kMax, {1}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "activeObjectIdx " << c.activeObjectIdx);
    shop::WeaponSelection::activeObjectIdx = c.activeObjectIdx;
    size_t lines = eng.log().lines().size();
    build(c.owned);
    EXPECT_EQ(weaponSet->heldPosition(), c.held);
    EXPECT_EQ(weaponSet->held(), weapons[static_cast<size_t>(c.held)]);
    EXPECT_EQ(eng.log().lines().size() > lines, c.logged);
    for (size_t i = 0; i < weapons.size(); ++i) {
      EXPECT_EQ(weapons[i]->ammoInMagazine, weapons[i]->magazine);
      EXPECT_EQ(weapons[i]->spareAmmo, weapons[i]->maxSpareAmmo);
      EXPECT_TRUE(weapons[i]->owned);
      EXPECT_EQ(weapons[i]->object().activeSelf(), static_cast<int32_t>(i) == c.held);
    }
  }
}

TEST_F(WeaponSetStart, WithoutTheGamesHookItStartsOnPositionOne) {
  fps::events().weaponStartPosition = nullptr;
  shop::WeaponSelection::activeObjectIdx = 4;
  build({1, 5});
  EXPECT_EQ(weaponSet->heldPosition(), 1);
}

}  // namespace
}  // namespace fps_test
