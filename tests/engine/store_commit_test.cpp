// Commits that fail or throw: the frame loop, scene switches and closing a store go on.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/engine.h"
#include "engine/save_store.h"
#include "engine/store_files.h"

namespace {

using engine::Engine;
using engine::Scene;

// A store whose commits throw, as a broken back-end would.
class ThrowingStore : public engine::store_test::ForwardingStore {
 public:
  void commit() override {
    ++commits;
    throw std::runtime_error("the disk went away");
  }
  int commits = 0;
};

TEST(StoreCommit, AThrowingCommitIsLoggedAndTheSceneSwitchAndFramesGoOn) {
  Engine eng;
  ThrowingStore store;
  eng.setStore(&store);
  eng.registerScene("A", [](Scene& s, std::string&) {
    s.createObject("a");
    return true;
  });
  eng.registerScene("B", [](Scene&, std::string&) { return true; });
  ASSERT_TRUE(eng.loadScene("A"));  // commits before the switch
  ASSERT_NE(eng.scene(), nullptr);
  EXPECT_EQ(eng.scene()->name(), "A");
  eng.runFrames(2);  // commits at the end of each frame
  eng.dispatch([&] { eng.loadScene("B"); });
  EXPECT_EQ(eng.scene()->name(), "B");
  EXPECT_EQ(store.commits, 4);
  int logged = 0;
  for (const std::string& line : eng.log().lines())
    logged += line.find("the disk went away") != std::string::npos;
  EXPECT_EQ(logged, 4);
}

TEST(StoreCommit, ClosingAStoreWhoseLastCommitFailsNeverThrowsOutOfTheDestructor) {
  char pattern[] = "/tmp/store_commit_test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  const std::string path = (dir / "save.db").string();
  {
    auto store = engine::SqliteStore::open(
        path, [](const std::string& line) { throw std::runtime_error("no log: " + line); });
    store->setInt("Level", 4);
    // Another writer holds the file, so the closing commit fails and is logged.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store.reset();
    sqlite3_close_v2(other);
  }
  EXPECT_EQ(engine::SqliteStore::open(path, nullptr)->getInt("Level"), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
