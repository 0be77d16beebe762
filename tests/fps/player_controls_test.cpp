// The player's controls: walking, looking, jumping against the level, the use action with the
// game's health-kit rule, and the reticle that waits for the tutorial.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/fps/fps_world.h"

namespace fps_test {
namespace {

// Drives a player in small built scenes through pressUse/releaseUse or the engine's input, then
// reads back position, pitch, ammo, kit state, mission counts and recorded events. PlayerControls
// builds a room for the use action and the reticle; PlayerMovement builds a walled floor for
// walking, looking and jumping. Time passes only through eng.runFrames, so durations are written
// as frames at 60 per second. Input set between frames takes effect when the next frame runs, so
// the order of setting, running and clearing matters.
constexpr int kFramesPerSecond = 60;

class PlayerControls : public FpsWorld {
 protected:
  SceneObject* kit = nullptr;
  SceneObject* crate = nullptr;

  // The player at the origin looks along +Z from 1.6 m; a kit 2 m ahead at eye height and an
  // untagged crate 2 m to its right.
  void loadRoom(bool withMission = true) {
    // The callback fills in player, kit and crate for the new scene, so pointers kept from an
    // earlier load must not be used after it.
    load([this, withMission](engine::Scene& s) {
      addGround(s);
      addPlayer(s);
      if (withMission)
        addMission(s);
      else
        addBoard(s);
      kit = &addBox(s, "Kit", {0, 1.6f, 2}, glm::vec3(0.3f));
      kit->tag = "Usable";
      crate = &addBox(s, "Crate", {2, 1.6f, 0}, glm::vec3(0.3f));
    });
    eng.runFrames(1);
  }
  // Presses at whatever the player aims at now, so the caller aims first. The result of releaseUse
  // is dropped; a test that needs it calls the pair itself.
  void tap(int framesHeld) {
    player->pressUse();
    eng.runFrames(framesHeld);
    player->releaseUse();
  }
};

TEST_F(PlayerControls, UseIsTakenForATapUnderPointFourSecondsOnTheSameObject) {
  struct Case {
    const char* name;
    int framesHeld;
    bool turnAway;
    bool taken;
  };
  // The limit of 0.4 s is 24 frames. 21 and 27 frames lie three to either side, so a one-frame
  // difference in counting cannot flip a case. The last case is held for only 5 frames, about 0.08
  // s, so nothing but the changed aim can refuse it.
  const Case cases[] = {
      {"same frame", 0, false, true},
      {"0.35 s", 21, false, true},
      {"0.45 s", 27, false, false},
      {"aim moved to another object", 5, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh room for each case: a taken kit is switched off and the heal count has risen, which
    // would spoil the next case.
    loadRoom();
    player->aimAt(kit->transform.position());
    player->pressUse();
    eng.runFrames(c.framesHeld);
    // The turn comes after the held frames and just before the release, so press and release see
    // different objects.
    if (c.turnAway) player->aimAt(crate->transform.position());
    EXPECT_EQ(player->releaseUse(), c.taken);
    EXPECT_FALSE(player->usePressed());
    EXPECT_EQ(mission->healChances, c.taken ? 1 : 0);
    EXPECT_EQ(kit->activeSelf(), !c.taken);
    EXPECT_EQ(count("board-pickup"), c.taken ? 1 : 0);
  }
}

TEST_F(PlayerControls, OneUseCollectsOneKitAndThePressIsForgotten) {
  SceneObject* second = nullptr;
  // A second kit right behind the first one.
  load([&](engine::Scene& s) {
    addGround(s);
    addPlayer(s);
    addMission(s);
    kit = &addBox(s, "Kit", {0, 1.6f, 2}, glm::vec3(0.3f));
    kit->tag = "Usable";
    // Its centre is 2.5 m away on the same line, so the first kit hides it. Once that one is
    // switched off, the same aim reaches this one without turning.
    second = &addBox(s, "Kit2", {0, 1.6f, 2.5f}, glm::vec3(0.3f));
    second->tag = "Usable";
  });
  eng.runFrames(1);
  tap(2);
  EXPECT_EQ(mission->healChances, 1);
  // The aim now rests on the second kit, so a press that was still remembered would collect it
  // here.
  EXPECT_FALSE(player->releaseUse());  // no second use out of the same press
  EXPECT_EQ(mission->healChances, 1);
  EXPECT_TRUE(second->activeSelf());
  tap(2);
  EXPECT_EQ(mission->healChances, 2);
  EXPECT_FALSE(second->activeSelf());
}

TEST_F(PlayerControls, UseOfAnObjectWithoutTheUsableTagChangesNothing) {
  loadRoom();
  recordEvents();
  player->aimAt(crate->transform.position());
  tap(1);
  // The use itself still goes through and raises its event; it is the missing tag that keeps the
  // heal count, the crate and the sound unchanged.
  EXPECT_EQ(trace, std::vector<std::string>{"used Crate"});
  EXPECT_EQ(mission->healChances, 0);
  EXPECT_TRUE(crate->activeSelf());
  EXPECT_EQ(count("board-pickup"), 0);
}

TEST_F(PlayerControls, UseKeyPressAndReleaseDriveTheUseAction) {
  loadRoom();
  eng.input().setKey(engine::Key::Use, true);
  // Three frames are 0.05 s, well inside the limit for a tap.
  eng.runFrames(3);
  EXPECT_TRUE(player->usePressed());
  eng.input().setKey(engine::Key::Use, false);
  // The release is only noticed when a frame reads the key, so the heal cannot be checked before
  // this.
  eng.runFrames(1);
  EXPECT_EQ(mission->healChances, 1);
  EXPECT_FALSE(kit->activeSelf());
}

TEST_F(PlayerControls, UseOutOfRangeOrOnNothingIsNotTaken) {
  loadRoom();
  player->useRange = 1.5f;  // the kit is 2 m away
  tap(1);
  EXPECT_EQ(mission->healChances, 0);
  // The range is put back beyond the kit's distance, so the second tap can fail only because of
  // the aim.
  player->useRange = 3;
  player->aimAt({0, 10, 0});  // the sky
  tap(1);
  EXPECT_EQ(mission->healChances, 0);
  EXPECT_TRUE(kit->activeSelf());
}

TEST_F(PlayerControls, ReticleWaitsForTheTutorialValueReadOnceAtStart) {
  struct Case {
    int32_t atStart, later;
    bool updates;
  };
  // The first two cases change the value after the start, in both directions, and the behaviour
  // must follow the first value. The third shows that 2 enables the reticle just as 1 does.
  for (Case c : {Case{0, 1, false}, Case{1, 0, true}, Case{2, 2, true}}) {
    SCOPED_TRACE(testing::Message() << "Tutorial " << c.atStart << " then " << c.later);
    // Stored before the scene is loaded and its first frame runs, because the player keeps the
    // value it finds then.
    eng.store().setInt("Tutorial", c.atStart);
    EnemyParts enemy;
    SceneObject* mark = nullptr;
    load([&](engine::Scene& s) {
      addGround(s);
      addPlayer(s);
      mark = &s.createObject("Reticle");
      mark->addComponent<engine::Image>();
      player->reticle = mark;
      enemy = addEnemy(s, {0, 0, 6});
    });
    eng.runFrames(1);
    eng.store().setInt("Tutorial", c.later);
    player->aimAt(enemy.head->transform().position());
    eng.runFrames(5);
    EXPECT_EQ(player->tutorialValue(), c.atStart);
    auto* image = mark->getComponent<engine::Image>();
    if (c.updates) {
      EXPECT_GT(player->reticleUpdates(), 0u);
      EXPECT_EQ(player->reticleTarget(), &enemy.head->object());
      EXPECT_TRUE(player->reticleOnEnemy());
      // White is the untouched colour, so any other colour shows that the reticle reacted to the
      // enemy.
      EXPECT_NE(image->color, glm::vec4(1.f));
    } else {
      EXPECT_EQ(player->reticleUpdates(), 0u);
      EXPECT_EQ(player->reticleTarget(), nullptr);
      EXPECT_EQ(image->color, glm::vec4(1.f));
    }
  }
}

class PlayerMovement : public FpsWorld {
 protected:
  void SetUp() override {
    FpsWorld::SetUp();
    load([this](engine::Scene& s) {
      addGround(s);
      addPlayer(s);
      // The wall is 1 m thick and centred on x = 10, so its near face is at x = 9.5.
      addBox(s, "Wall", {10, 1, 0}, {1, 2, 20});
    });
    eng.runFrames(30);  // settle on the ground
  }
  glm::vec3 pos() const { return player->transform().position(); }
  // The key goes up without a further frame, so the next runFrames call is the first to see it
  // released.
  void hold(engine::Key k, int frames) {
    eng.input().setKey(k, true);
    eng.runFrames(frames);
    eng.input().setKey(k, false);
  }
};

TEST_F(PlayerMovement, WalksWhereItFacesAndTurnsWithTheLookInput) {
  glm::vec3 start = pos();
  hold(engine::Key::Forward, kFramesPerSecond);
  EXPECT_NEAR(pos().z - start.z, player->walkSpeed, 0.3f);
  EXPECT_NEAR(pos().x, start.x, 0.05f);

  eng.input().look = {90, 0};  // a quarter turn to the right: forward becomes +X
  eng.runFrames(1);
  // Look input is applied again in each frame it stays set, so it is cleared after one frame to
  // keep the turn at 90 degrees.
  eng.input().look = {0, 0};
  glm::vec3 turned = pos();
  hold(engine::Key::Forward, kFramesPerSecond / 2);
  EXPECT_NEAR(pos().x - turned.x, player->walkSpeed / 2, 0.3f);
  EXPECT_NEAR(pos().z, turned.z, 0.05f);

  glm::vec3 before = pos();
  // The player still faces +X, so pulling back must move it towards -X.
  eng.input().move = {0, -1};  // the stick pulled back
  eng.runFrames(kFramesPerSecond / 2);
  eng.input().move = {0, 0};
  EXPECT_NEAR(pos().x - before.x, -player->walkSpeed / 2, 0.3f);
}

TEST_F(PlayerMovement, WallStopsTheCapsule) {
  eng.input().look = {90, 0};
  eng.runFrames(1);
  eng.input().look = {0, 0};
  hold(engine::Key::Forward, 4 * kFramesPerSecond);  // 16 m of walking towards a wall 10 m off
  // The centre has to stop more than 0.35 m before the face, below x = 9.15. The lower bound
  // proves that it did walk up to the wall.
  EXPECT_LT(pos().x, 9.5f - 0.35f);
  EXPECT_GT(pos().x, 8.5f);
}

TEST_F(PlayerMovement, PitchIsClampedAndTheCameraFollowsIt) {
  // The second value starts from the upper limit left by the first, so it must cross the whole
  // range in one frame and still stop at the lower limit.
  for (float look : {200.f, -500.f}) {
    eng.input().look = {0, look};
    eng.runFrames(1);
    float expected =
        look > 0 ? fps::PlayerController::kMaxPitch : -fps::PlayerController::kMaxPitch;
    EXPECT_FLOAT_EQ(player->pitch(), expected);
    EXPECT_NEAR(player->aimDirection().y, std::sin(glm::radians(expected)), 1e-4f);
  }
  eng.input().look = {0, 0};
}

TEST_F(PlayerMovement, FrozenGameTakesNoControlInput) {
  glm::vec3 start = pos();
  int32_t ammo = gun->ammoInMagazine;
  eng.time().timeScale = 0;
  eng.input().setKey(engine::Key::Forward, true);
  eng.input().setKey(engine::Key::Fire, true);
  eng.input().look = {45, 10};
  eng.runFrames(30);
  // Input is cleared before time runs again, so no later frame can act on the held keys.
  eng.input() = engine::Input{};
  eng.time().timeScale = 1;
  // Compared exactly, without a tolerance: a frozen player must not drift at all.
  EXPECT_EQ(pos(), start);
  EXPECT_EQ(gun->ammoInMagazine, ammo);
  EXPECT_FLOAT_EQ(player->pitch(), 0);
}

TEST_F(PlayerMovement, JumpsOnlyFromTheGround) {
  float ground = pos().y;
  float peak = ground;
  eng.input().setKey(engine::Key::Jump, true);
  for (int i = 0; i < 20; ++i) {
    eng.runFrames(1);
    // The height is sampled once per frame, so the true top can fall between two samples; the
    // tolerance below leaves room for that.
    peak = std::max(peak, pos().y);
  }
  eng.input().setKey(engine::Key::Jump, false);
  // v²/2g for the default take-off; holding the key adds nothing in the air.
  float expected = player->jumpSpeed * player->jumpSpeed / (2 * player->gravity);
  EXPECT_NEAR(peak - ground, expected, 0.25f);
  eng.runFrames(2 * kFramesPerSecond);
  EXPECT_NEAR(pos().y, ground, 0.05f);

  // Started in the air: the key does nothing, the player falls.
  player->transform().setPosition(pos() + glm::vec3(0, 3, 0));
  eng.runFrames(1);
  // Measured after one frame of falling. A jump taken in the air would lift the player above this
  // height within the next frames.
  float high = pos().y;
  eng.input().setKey(engine::Key::Jump, true);
  eng.runFrames(5);
  eng.input().setKey(engine::Key::Jump, false);
  EXPECT_LT(pos().y, high);
}

}  // namespace
}  // namespace fps_test
