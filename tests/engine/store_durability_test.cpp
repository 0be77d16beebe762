// A game killed at random moments while it buys weapons and settles missions: on every reopen
// the store opens, every purchase is whole, no settlement is counted twice, and SQLite finds the
// file sound. FPS_DURABILITY_KILLS sets the number of kills (200 by default; scripts/durability.sh
// runs the long one).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "engine/save_store.h"
#include "engine/store_files.h"

namespace engine {
namespace {

using namespace store_test;  // NOLINT: the helpers of every store test

// The armoury's weapons 2 to 6 and their prices.
constexpr int32_t kPrices[] = {300, 700, 1200, 2000, 3500};
constexpr int kWeapons = 5;
constexpr int32_t kEarning = 500;
// Markers of our own, written in the same frame as the game's keys they count: the game's keys
// alone cannot tell whether the last "Earning" was already added.
constexpr const char* kEnded = "DurabilityMissionsEnded";
constexpr const char* kSettled = "DurabilitySettled";

std::string weaponKey(int i) {
  return "Weapon" + std::to_string(i + 2);
}

// One frame of the game, committed at its end as the engine does.
void buyWhatTheBalanceAllows(SaveStore& store) {
  for (int i = 0; i < kWeapons; ++i) {
    const int32_t balance = store.getInt("TotalEarning");
    if (store.getInt(weaponKey(i)) != 0 || balance < kPrices[i]) continue;
    // The armoury's order: the balance first, then the ownership key.
    store.setInt("TotalEarning", balance - kPrices[i]);
    store.setInt(weaponKey(i), 1);
    store.commit();
  }
}

[[noreturn]] void playUntilKilled(const std::string& path, int ready) {
  auto store = SqliteStore::open(
      path, [](const std::string& line) { std::fprintf(stderr, "child: %s\n", line.c_str()); });
  // A mission that ended before the last kill is settled now, once.
  if (store->getInt(kSettled) < store->getInt(kEnded)) {
    store->setInt("TotalEarning", store->getInt("TotalEarning") + store->getInt("Earning"));
    store->setInt(kSettled, store->getInt(kEnded));
    store->commit();
  }
  bool told = false;
  const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (int frame = 0; std::chrono::steady_clock::now() < stop; ++frame) {
    buyWhatTheBalanceAllows(*store);
    // The mission's end: the result handshake, then the checkpoint of a mission's end.
    store->setInt("Earning", kEarning);
    store->setString("GameOver", "LevelComplete");
    store->setInt(kEnded, store->getInt(kEnded) + 1);
    store->commit();
    store->checkpoint();
    // The results panel's first frame: the settlement.
    store->setInt("TotalEarning", store->getInt("TotalEarning") + store->getInt("Earning"));
    store->setInt(kSettled, store->getInt(kEnded));
    store->commit();
    if (frame % 16 == 0) store->checkpoint();  // a scene change
    if (!told) told = write(ready, "x", 1) == 1;
  }
  _exit(0);
}

std::string integrity(const std::string& path) {
  RawDb raw(path);
  sqlite3_stmt* stmt = nullptr;
  std::string verdict = "no answer";
  if (sqlite3_prepare_v2(raw.get(), "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW)
    verdict = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  return verdict;
}

int kills() {
  const char* env = std::getenv("FPS_DURABILITY_KILLS");
  const int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : 200;
}

TEST(StoreDurability, KilledAtRandomMomentsTheStoreKeepsWholePurchasesAndSettlesOnce) {
  TempDir dir;
  const std::string path = dir.file("save.db");
  std::mt19937 random(12345);
  const int total = kills();
  int32_t lastEnded = 0;
  int stores = 1;
  for (int round = 0; round < total; ++round) {
    std::string why;
    ASSERT_TRUE(killWhilePlaying([&path](int ready) { playUntilKilled(path, ready); },
                                 std::chrono::microseconds(random() % 3000), why))
        << "round " << round << ": " << why;

    SCOPED_TRACE("round " + std::to_string(round) + ", store " + std::to_string(stores));
    ASSERT_EQ(integrity(path), "ok");
    LogSink log;
    auto store = SqliteStore::open(path, log.fn());
    ASSERT_TRUE(log.lines.empty()) << log.lines.front();
    const int32_t ended = store->getInt(kEnded), settled = store->getInt(kSettled);
    ASSERT_GE(ended, lastEnded) << "committed frames were lost";
    ASSERT_TRUE(settled == ended || settled == ended - 1)
        << ended << " ended, " << settled << " settled";
    int32_t spent = 0;
    bool allOwned = true;
    for (int i = 0; i < kWeapons; ++i) {
      const int32_t owned = store->getInt(weaponKey(i));
      ASSERT_TRUE(owned == 0 || owned == 1) << weaponKey(i);
      spent += owned * kPrices[i];
      allOwned = allOwned && owned == 1;
    }
    ASSERT_EQ(store->getInt("TotalEarning"), settled * kEarning - spent)
        << "a purchase was half saved or a settlement counted twice";
    lastEnded = ended;
    store.reset();
    // Once everything is bought, a new player starts, so that kills keep landing in purchases.
    if (allOwned) {
      for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
      lastEnded = 0;
      ++stores;
    }
  }
  std::printf("%d kills over %d stores\n", total, stores);
}

}  // namespace
}  // namespace engine
