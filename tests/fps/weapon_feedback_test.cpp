// What a shot shows and sounds like: the view model of every weapon position, the muzzle flash
// and recoil that fade in game time, the mark where a shot lands and the flash on an enemy hit,
// the hit and kill counts the HUD follows, and the effects switch over the guns.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "engine/audio.h"
#include "engine/mesh_shape.h"
#include "fps/events.h"
#include "tests/fps/fps_world.h"

namespace fps_test {
namespace {

class WeaponFeedback : public FpsWorld {
 protected:
  EnemyParts enemy;

  void SetUp() override {
    FpsWorld::SetUp();
    load([this](engine::Scene& s) {
      addGround(s);
      addPlayer(s);
      addMission(s, 3);
      enemy = addEnemy(s, {0, 0, 10}, true, nullptr, "Target");
      addBox(s, "Wall", {6, 1, 10}, glm::vec3(1.f));
      player->object().addComponent<engine::AudioSource>();
    });
    gun->fireSound = eng.audio().clip("gun_fire");
    eng.runFrames(1);
    eng.audio().takePlayed();
  }

  int played(const std::string& clip) {
    const auto& all = eng.audio().played();
    return static_cast<int>(std::count(all.begin(), all.end(), clip));
  }
  engine::MeshShape* flash() {
    SceneObject* f = gun->object().findPath("ViewModel/MuzzleFlash");
    return f ? f->getComponent<engine::MeshShape>() : nullptr;
  }
};

TEST_F(WeaponFeedback, EveryWeaponPositionHasAModelWithAMuzzle) {
  for (fps::Weapon* w : weaponSet->weapons) {
    SceneObject* view = w->object().findChild("ViewModel");
    ASSERT_NE(view, nullptr) << w->object().path();
    EXPECT_GE(view->getComponents<engine::MeshShape>().size(), 2u);
    ASSERT_NE(view->findChild("MuzzleFlash"), nullptr);
    EXPECT_FALSE(view->findChild("MuzzleFlash")->getComponent<engine::MeshShape>()->enabled);
  }
  // The held weapon's model shows; the others' objects are off.
  EXPECT_TRUE(gun->object().findChild("ViewModel")->activeInHierarchy());
}

TEST_F(WeaponFeedback, AShotFlashesKicksAndMarksWhereItLandsThenSettles) {
  player->aimAt({6, 1, 10});  // the wall
  engine::RaycastHit wall;
  ASSERT_TRUE(player->aimRaycast(100, wall));
  glm::vec3 rest = gun->object().findChild("ViewModel")->transform.localPosition();
  ASSERT_TRUE(gun->tryFire(*player));
  EXPECT_TRUE(flash()->enabled);
  EXPECT_EQ(played("gun_fire"), 1);
  eng.runFrames(1);
  EXPECT_LT(gun->object().findChild("ViewModel")->transform.localPosition().z, rest.z);
  SceneObject* marks = eng.scene()->find("ImpactMarks");
  ASSERT_NE(marks, nullptr);
  ASSERT_EQ(marks->children().size(), 1u);
  EXPECT_LT(glm::distance(marks->children()[0]->transform.position(), wall.point), 1e-3f);
  eng.runFrames(60);
  EXPECT_FALSE(flash()->enabled);
  EXPECT_NEAR(gun->object().findChild("ViewModel")->transform.localPosition().z, rest.z, 1e-3f);
  // A wall's mark stays.
  EXPECT_TRUE(marks->children()[0]->getComponent<engine::MeshShape>()->enabled);
  EXPECT_EQ(gun->enemyHits(), 0u);
}

TEST_F(WeaponFeedback, HitsAndKillsAreCountedAndAnEnemyHitFlashesBriefly) {
  player->aimAt(enemy.body->object().transform.position());
  ASSERT_TRUE(gun->tryFire(*player));  // 50 of its 100
  EXPECT_EQ(gun->enemyHits(), 1u);
  EXPECT_EQ(gun->kills(), 0u);
  SceneObject* mark = eng.scene()->find("ImpactMarks")->children()[0];
  EXPECT_TRUE(mark->getComponent<engine::MeshShape>()->enabled);
  eng.runFrames(30);
  EXPECT_FALSE(mark->getComponent<engine::MeshShape>()->enabled);
  player->aimAt(enemy.body->object().transform.position());
  ASSERT_TRUE(gun->tryFire(*player));
  EXPECT_EQ(gun->enemyHits(), 2u);
  EXPECT_EQ(gun->kills(), 1u);
  EXPECT_EQ(gun->shotsFired(), 2u);
}

TEST_F(WeaponFeedback, TheEffectsSwitchSilencesThePlayersAndTheEnemysGuns) {
  for (int off : {0, 1}) {
    SCOPED_TRACE(off);
    eng.store().setInt("SoundEffects", off);
    eng.audio().takePlayed();
    eng.runFrames(60);  // past the rate
    player->aimAt({6, 1, 10});
    ASSERT_TRUE(gun->tryFire(*player));
    EXPECT_EQ(played("gun_fire"), off ? 0 : 1);
  }
}

TEST_F(WeaponFeedback, TheSwitchKeyHoldsTheNextOwnedWeapon) {
  // The package alone: the game's rule of what the switch offers is not installed here.
  struct NoRule {
    std::function<bool(int32_t)> saved = std::exchange(fps::events().weaponOffered, nullptr);
    ~NoRule() { fps::events().weaponOffered = saved; }
  } noRule;
  ASSERT_EQ(weaponSet->heldPosition(), 1);
  eng.input().setKey(engine::Key::Switch, true);
  eng.runFrames(1);
  EXPECT_EQ(weaponSet->heldPosition(), 0);  // round to the fallback
  eng.runFrames(1);
  EXPECT_EQ(weaponSet->heldPosition(), 0);  // held, not repeated
  eng.input().setKey(engine::Key::Switch, false);
  eng.runFrames(1);
  eng.input().setKey(engine::Key::Switch, true);
  eng.runFrames(1);
  EXPECT_EQ(weaponSet->heldPosition(), 1);
  gun->owned = false;
  eng.input().setKey(engine::Key::Switch, false);
  eng.runFrames(1);
  eng.input().setKey(engine::Key::Switch, true);
  eng.runFrames(1);
  EXPECT_EQ(weaponSet->heldPosition(), 0);
  eng.input().setKey(engine::Key::Switch, false);
  eng.runFrames(1);
  eng.input().setKey(engine::Key::Switch, true);
  eng.runFrames(1);
  EXPECT_EQ(weaponSet->heldPosition(), 0) << "an unowned weapon is never switched to";
}

}  // namespace
}  // namespace fps_test
