// A mission frame allocates nothing once the mission is under way: every buffer a frame needs is
// kept from the frames before. Counted by the test program's replaced operator new (ASan replaces
// malloc, not this), on the thread that runs the frames only.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/game.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "fps/enemy_agent.h"
#include "fps/player_controller.h"
#include "tests/support/allocation_count.h"
#include "tests/support/driven_game.h"

namespace {

class FrameAllocations : public ::testing::Test, protected test_support::DrivenGame {
 protected:
  // Allocations made while `frames` frames run. Between frames the sounds played are taken, as
  // the driver and the autoplay do (the engine keeps their names until then).
  int64_t countFrames(int frames) {
    int64_t allocated = 0;
    for (int i = 0; i < frames; ++i) {
      const int64_t before = test_support::allocationsOnThisThread();
      game.engine().runFrames(1);
      allocated += test_support::allocationsOnThisThread() - before;
      game.engine().audio().takePlayed();
    }
    return allocated;
  }
};

TEST_F(FrameAllocations, CountingSeesAnAllocation) {
  // The pointer escapes through a volatile, or an optimising compiler may leave out the pair.
  static int* volatile kept = nullptr;
  const int64_t before = test_support::allocationsOnThisThread();
  kept = new int(7);
  const int64_t after = test_support::allocationsOnThisThread();
  delete kept;
  kept = nullptr;
  EXPECT_EQ(after - before, 1);
}

TEST_F(FrameAllocations, NoneInALevelTwentyMissionAfterWarmUp) {
  ok("set Level 20");
  // Without a phone the game's services keep every haptic pulse for the driver to read, a list
  // that grows by design; the phone's motor is not what is counted here.
  ok("set Vibration -1");
  ok("load GamePlay");
  fps::PlayerController* player = fps::PlayerController::instance;
  ASSERT_NE(player, nullptr);
  // The player stands among the enemies and outlives the count: they see it and shoot.
  player->hitPoints = player->maxHitPoints = 1e9f;
  ok("frames 120");
  ASSERT_GE(game.engine().scene()->findAll<fps::EnemyAgent>().size(), 5u);
  EXPECT_EQ(countFrames(300), 0);
  // Still the mission, with the player alive: the frames counted were a mission's.
  EXPECT_EQ(run("scene"), "GamePlay");
  EXPECT_GE(player->hitPoints, 1.f);
}

}  // namespace
