// The window's trip to the background, raised through SDL as a phone raises it: the store is on
// disk (checkpointed into the file itself) when the event has been raised, no frame is drawn
// until the app comes back, and a game killed there keeps its last write. Skipped without
// xvfb-run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/save_store.h"
#include "tests/platform/window_run.h"
#include "tests/support/game_command.h"
#include "tests/support/run_game.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// What a store opened from the main file alone holds, without its journal: only what a
// checkpoint wrote there.
int32_t checkpointed(const fs::path& store, const std::string& key) {
  const fs::path copy = store.parent_path() / "copy.db";
  fs::remove(copy);
  fs::copy_file(store, copy);
  return engine::SqliteStore::open(copy.string(), [](const std::string&) {})->getInt(key);
}

TEST(WindowBackground, NoFrameIsDrawnThereAndTheStoreHoldsTheLastWrite) {
  if (!platform_test::onPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  if (test_support::gameEmulated()) GTEST_SKIP() << "the window is not tried under the emulator";
  test_support::TempDir dir;
  const fs::path store = dir.path() / "save.db";
  test_support::Session game;
  ASSERT_TRUE(
      game.start({"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", FPS_GAME_BINARY, "--store",
                  store.string(), "--script", "-", "--dt", "0.016"},
                 {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"}));
  for (const char* c : {"set Level 1", "load GamePlay", "frames 3"})
    ASSERT_EQ(game.ask(c), "ok") << c;
  const std::string drawn = game.ask("drawn");
  ASSERT_GE(std::stoi(drawn), 3) << drawn;

  ASSERT_EQ(game.ask("set TotalEarning 4321"), "ok");
  ASSERT_EQ(checkpointed(store, "TotalEarning"), 0);  // written only in memory so far
  ASSERT_EQ(game.ask("background"), "ok");
  EXPECT_EQ(checkpointed(store, "TotalEarning"), 4321);
  EXPECT_EQ(game.ask("timescale"), "0");  // the mission paused itself

  EXPECT_EQ(game.ask("frames 5"), "ok");
  EXPECT_EQ(game.ask("drawn"), drawn);
  EXPECT_THAT(game.ask("screenshot " + (dir.path() / "shot.png").string()),
              HasSubstr("in the background"));

  EXPECT_EQ(game.ask("foreground"), "ok");
  EXPECT_EQ(game.ask("frames 2"), "ok");
  EXPECT_EQ(game.ask("drawn"), std::to_string(std::stoi(drawn) + 2));
  EXPECT_EQ(game.ask("screenshot " + (dir.path() / "shot.png").string()), "ok");

  // Back in the background, and ended there without a word, as a phone ends an app.
  ASSERT_EQ(game.ask("set TotalEarning 5000"), "ok");
  ASSERT_EQ(game.ask("background"), "ok");
  game.kill();
  EXPECT_EQ(
      engine::SqliteStore::open(store.string(), [](const std::string&) {})->getInt("TotalEarning"),
      5000);
}

}  // namespace
