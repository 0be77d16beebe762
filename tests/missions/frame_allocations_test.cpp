// A mission frame allocates nothing once the mission is under way: every buffer a frame needs is
// kept from the frames before. Counted by a replaced operator new (ASan replaces malloc, not
// this), on the thread that runs the frames only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "app/game.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "fps/enemy_agent.h"
#include "fps/player_controller.h"
#include "tests/support/driven_game.h"

namespace {
thread_local bool t_counting = false;
thread_local long t_allocations = 0;
}  // namespace

namespace {
void* allocate(std::size_t n) {
  if (t_counting) ++t_allocations;
  return std::malloc(n ? n : 1);
}
void* allocate(std::size_t n, std::align_val_t a) {
  if (t_counting) ++t_allocations;
  std::size_t align = std::max(static_cast<std::size_t>(a), sizeof(void*));
  void* p = nullptr;
  return posix_memalign(&p, align, n ? n : 1) == 0 ? p : nullptr;
}
template <typename... A>
void* allocateOrThrow(A... a) {
  if (void* p = allocate(a...)) return p;
  throw std::bad_alloc();
}
}  // namespace

// Every form, so that what one form allocates another frees (libraries call the nothrow ones).
void* operator new(std::size_t n) {
  return allocateOrThrow(n);
}
void* operator new[](std::size_t n) {
  return allocateOrThrow(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return allocate(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
  return allocateOrThrow(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return allocateOrThrow(n, a);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(n, a);
}
// GCC takes the replaced pairs for a mismatch of new and free; they are the pairs themselves.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace {

class FrameAllocations : public ::testing::Test, protected test_support::DrivenGame {
 protected:
  // Allocations made while `frames` frames run. Between frames the sounds played are taken, as
  // the driver and the autoplay do (the engine keeps their names until then).
  long countFrames(int frames) {
    t_allocations = 0;
    for (int i = 0; i < frames; ++i) {
      t_counting = true;
      game.engine().runFrames(1);
      t_counting = false;
      game.engine().audio().takePlayed();
    }
    return t_allocations;
  }
};

TEST_F(FrameAllocations, CountingSeesAnAllocation) {
  t_allocations = 0;
  t_counting = true;
  auto* p = new int(7);
  t_counting = false;
  delete p;
  EXPECT_EQ(t_allocations, 1);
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
