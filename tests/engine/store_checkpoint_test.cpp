// The store folds its journal into the file only when asked (scene changes, mission ends, the
// background), never inside a frame's commit.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/save_store.h"
#include "engine/store_files.h"

namespace engine {
namespace {

using namespace store_test;  // NOLINT: the helpers of every store test

// What the main file alone holds, as a player would find it if the journal were lost.
int32_t mainFileValue(const TempDir& dir, const std::string& path, const std::string& key) {
  const std::string copy = dir.file("main-only.db");
  fs::remove(copy);
  fs::copy_file(path, copy);
  return SqliteStore::open(copy, nullptr)->getInt(key);
}

TEST(StoreCheckpoint, CommitsNeverFoldTheJournalACheckpointDoes) {
  TempDir dir;
  const std::string path = dir.file("save.db");
  auto store = SqliteStore::open(path, nullptr);
  // Well past SQLite's automatic checkpoint at 1,000 journal pages.
  for (int32_t frame = 1; frame <= 1500; ++frame) {
    store->setInt("Frame", frame);
    store->setString("Big" + std::to_string(frame % 50), std::string(3000, 'x'));
    store->commit();
  }
  EXPECT_GT(fs::file_size(path + "-wal"), 1000u * 4096);
  EXPECT_EQ(mainFileValue(dir, path, "Frame"), 0);

  store->setInt("Frame", 1501);  // still pending: a checkpoint mid-frame leaves it queued
  store->checkpoint();
  EXPECT_EQ(mainFileValue(dir, path, "Frame"), 1500);
  store->commit();
  EXPECT_EQ(SqliteStore::open(path, nullptr)->getInt("Frame"), 1501);
}

class CountingStore : public ForwardingStore {
 public:
  void commit() override { events += "c"; }
  void checkpoint() override { events += "K"; }
  std::string events;
};

TEST(StoreCheckpoint, TheEngineCheckpointsAtSceneChangesAfterTheCommitAndNotInFrames) {
  Engine eng;
  CountingStore store;
  eng.setStore(&store);
  eng.registerScene("A", [](Scene&, std::string&) { return true; });
  ASSERT_TRUE(eng.loadScene("A"));
  eng.runFrames(3);
  EXPECT_EQ(store.events, "cKccc");
  eng.loadScene("A");
  EXPECT_EQ(store.events, "cKccccK");
}

}  // namespace
}  // namespace engine
