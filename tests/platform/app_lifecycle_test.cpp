// The app's life cycle as SDL raises it: each event is pushed through SDL, as a phone's are, and
// the watch must have done its work by the time the push returns.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "engine/engine.h"
#include "engine/save_store.h"
#include "platform/lifecycle.h"
#include "tests/support/run_game.h"

namespace {

namespace fs = std::filesystem;

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    store = engine::SqliteStore::open((dir.path() / "save.db").string(), [](const std::string&) {});
    eng.setStore(store.get());
  }
  void TearDown() override {
    life.reset();
    eng.setStore(nullptr);
  }

  void raise(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
    SDL_FlushEvent(type);
  }

  // What a store opened from the main file alone holds: only what a checkpoint put there.
  int32_t onDiskWithoutJournal(const std::string& key) {
    const fs::path copy = dir.path() / "copy.db";
    fs::remove(copy);
    fs::copy_file(dir.path() / "save.db", copy);
    auto copied = engine::SqliteStore::open(copy.string(), [](const std::string&) {});
    return copied->getInt(key);
  }

  std::unique_ptr<platform::AppLifecycle>& make() {
    life = std::make_unique<platform::AppLifecycle>(
        eng, platform::AppLifecycle::Hooks{[this] { ++enteringBackground; },
                                           [this] { ++enteredForeground; }, [this] { ++drops; }});
    return life;
  }

  test_support::TempDir dir;
  engine::Engine eng;
  std::unique_ptr<engine::SqliteStore> store;
  std::unique_ptr<platform::AppLifecycle> life;
  int enteringBackground = 0, enteredForeground = 0, drops = 0;
};

TEST_F(Lifecycle, GoingToTheBackgroundWritesTheStoreThroughToTheFileBeforeThePushReturns) {
  make();
  eng.store().setInt("Cash", 750);
  eng.store().commit();
  ASSERT_EQ(onDiskWithoutJournal("Cash"), 0);  // committed, but still in the journal only
  eng.store().setInt("Cash", 900);             // not even committed
  raise(SDL_APP_WILLENTERBACKGROUND);
  EXPECT_EQ(enteringBackground, 1);
  EXPECT_EQ(onDiskWithoutJournal("Cash"), 900);
  EXPECT_FALSE(life->inBackground());  // drawing is still allowed until did-enter-background
}

TEST_F(Lifecycle, NothingIsDrawnFromDidEnterBackgroundUntilWillEnterForeground) {
  make();
  const struct {
    Uint32 event;
    bool background;
    int drops;
  } steps[] = {
      {SDL_APP_WILLENTERBACKGROUND, false, 0},
      {SDL_APP_DIDENTERBACKGROUND, true, 0},
      // Low memory in the background writes the store, but the GL caches wait for the return.
      {SDL_APP_LOWMEMORY, true, 0},
      {SDL_APP_WILLENTERFOREGROUND, false, 0},
      {SDL_APP_DIDENTERFOREGROUND, false, 1},
      {SDL_APP_LOWMEMORY, false, 2},
  };
  int writes = life->storeWrites();
  for (const auto& s : steps) {
    SCOPED_TRACE(s.event);
    raise(s.event);
    EXPECT_EQ(life->inBackground(), s.background);
    EXPECT_EQ(drops, s.drops);
  }
  EXPECT_EQ(life->storeWrites(), writes + 3);  // background and both low memories
  EXPECT_EQ(enteredForeground, 1);
}

TEST_F(Lifecycle, AnEventFromAnotherThreadIsDoneOnTheGamesThreadAtItsNextPump) {
  make();
  eng.store().setInt("Level", 4);
  std::thread java([] {
    SDL_Event e{};
    e.type = SDL_APP_LOWMEMORY;
    SDL_PushEvent(&e);
  });
  java.join();
  SDL_FlushEvent(SDL_APP_LOWMEMORY);
  EXPECT_EQ(life->storeWrites(), 0);  // the game was not touched from that thread
  EXPECT_EQ(drops, 0);
  life->runPending();
  EXPECT_EQ(life->storeWrites(), 1);
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(onDiskWithoutJournal("Level"), 4);
  life->runPending();
  EXPECT_EQ(life->storeWrites(), 1);  // once
}

TEST_F(Lifecycle, AWatchThatIsGoneSeesNothing) {
  make();
  life.reset();
  eng.store().setInt("Cash", 5);
  raise(SDL_APP_WILLENTERBACKGROUND);
  EXPECT_EQ(enteringBackground, 0);
  EXPECT_EQ(onDiskWithoutJournal("Cash"), 0);
}

}  // namespace
