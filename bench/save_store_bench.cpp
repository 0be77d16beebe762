// What the save store costs a frame: reads, a frame's commit, an idle commit, opening, and the
// checkpoint of a scene change; each frame commit and checkpoint beside raw SQLite doing the same.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/save_store.h"

namespace {

class BenchDir {
 public:
  BenchDir() {
    char pattern[] = "/tmp/save_store_bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made ? made : ".";
  }
  ~BenchDir() {
    std::error_code ec;
    if (path_ != ".") std::filesystem::remove_all(path_, ec);
  }
  std::string file() const { return path_ + "/save.db"; }

 private:
  std::string path_;
};

const engine::LogFn kQuiet = [](const std::string&) {};

void fill(engine::SaveStore& store, int keys) {
  for (int i = 0; i < keys; ++i) store.setInt("Key" + std::to_string(i), i);
  store.commit();
}

void BM_ReadInt(benchmark::State& state) {
  BenchDir dir;
  auto store = engine::SqliteStore::open(dir.file(), kQuiet);
  fill(*store, 1000);
  const std::string key = "Key500";
  for (auto _ : state) benchmark::DoNotOptimize(store->getInt(key));
}
BENCHMARK(BM_ReadInt);

// A frame that writes range(0) keys, then the end-of-frame commit.
void BM_FrameWithWrites(benchmark::State& state) {
  BenchDir dir;
  auto store = engine::SqliteStore::open(dir.file(), kQuiet);
  const int writes = static_cast<int>(state.range(0));
  int32_t frame = 0;
  for (auto _ : state) {
    ++frame;
    for (int i = 0; i < writes; ++i) store->setInt("Key" + std::to_string(i), frame);
    store->commit();
  }
  state.SetItemsProcessed(state.iterations() * writes);
}
BENCHMARK(BM_FrameWithWrites)->Arg(1)->Arg(2)->Arg(20)->Arg(200);

// Most frames write nothing; their commit must cost next to nothing.
void BM_IdleCommit(benchmark::State& state) {
  BenchDir dir;
  auto store = engine::SqliteStore::open(dir.file(), kQuiet);
  fill(*store, 100);
  for (auto _ : state) store->commit();
}
BENCHMARK(BM_IdleCommit);

void BM_Open(benchmark::State& state) {
  BenchDir dir;
  {
    auto store = engine::SqliteStore::open(dir.file(), kQuiet);
    fill(*store, static_cast<int>(state.range(0)));
  }
  for (auto _ : state) benchmark::DoNotOptimize(engine::SqliteStore::open(dir.file(), kQuiet));
}
BENCHMARK(BM_Open)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// --- a frame commit of 10 writes, one frame at a time: the median and the worst of 20,000 ------

constexpr int kFrames = 20000;
constexpr int kWrites = 10;
const std::string kKeys[kWrites] = {"TotalEarning",   "Earning", "Level",   "Mode",
                                    "Weapon",         "texture", "Weapon2", "Weapon3",
                                    "UnlockedLevel1", "RateUs"};

// Raw SQLite set up as the store is (WAL, NORMAL sync), with a prepared upsert.
class RawStore {
 public:
  RawStore(const std::string& path, bool autoCheckpoint) {
    sqlite3_open(path.c_str(), &db_);
    exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL");
    if (!autoCheckpoint) exec("PRAGMA wal_autocheckpoint = 0");
    exec(
        "CREATE TABLE IF NOT EXISTS save_values (key TEXT PRIMARY KEY NOT NULL, kind INTEGER, "
        "int_value INTEGER, text_value TEXT) WITHOUT ROWID");
    sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO save_values VALUES (?1, 1, ?2, NULL)", -1,
                       &upsert_, nullptr);
  }
  ~RawStore() {
    sqlite3_finalize(upsert_);
    sqlite3_close_v2(db_);
  }
  void frame(int32_t value) {
    exec("BEGIN IMMEDIATE");
    for (const std::string& key : kKeys) {
      sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      sqlite3_bind_int(upsert_, 2, value);
      sqlite3_step(upsert_);
      sqlite3_reset(upsert_);
    }
    exec("COMMIT");
  }
  void checkpoint() {
    sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }

 private:
  void exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
};

// Runs kFrames frames through `frame` and reports the median, 99.9th percentile and worst in µs.
template <typename Frame>
void distribution(benchmark::State& state, Frame frame) {
  std::vector<double> us;
  us.reserve(kFrames);
  for (auto _ : state) {
    for (int32_t f = 1; f <= kFrames; ++f) {
      const auto start = std::chrono::steady_clock::now();
      frame(f);
      us.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
              .count());
    }
  }
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p999_us"] = us[us.size() * 999 / 1000];
  state.counters["max_us"] = us.back();
  state.counters["over_1ms"] =
      static_cast<double>(us.end() - std::upper_bound(us.begin(), us.end(), 1000.0));
}

void BM_FrameCommit10(benchmark::State& state) {
  BenchDir dir;
  auto store = engine::SqliteStore::open(dir.file(), kQuiet);
  distribution(state, [&](int32_t f) {
    for (const std::string& key : kKeys) store->setInt(key, f);
    store->commit();
  });
}
BENCHMARK(BM_FrameCommit10)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RawSqliteFrame10(benchmark::State& state) {
  BenchDir dir;
  RawStore raw(dir.file(), /*autoCheckpoint=*/false);
  distribution(state, [&](int32_t f) { raw.frame(f); });
}
BENCHMARK(BM_RawSqliteFrame10)->Iterations(1)->Unit(benchmark::kMillisecond);

// SQLite's own default, for the hitch it puts into whichever commit fills the journal.
void BM_RawSqliteFrame10AutoCheckpoint(benchmark::State& state) {
  BenchDir dir;
  RawStore raw(dir.file(), /*autoCheckpoint=*/true);
  distribution(state, [&](int32_t f) { raw.frame(f); });
}
BENCHMARK(BM_RawSqliteFrame10AutoCheckpoint)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- the checkpoint of a scene change, after a mission's worth of frames (1,000) -----------

void BM_Checkpoint(benchmark::State& state) {
  BenchDir dir;
  auto store = engine::SqliteStore::open(dir.file(), kQuiet);
  int32_t f = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 1000; ++i, ++f) {
      for (const std::string& key : kKeys) store->setInt(key, f);
      store->commit();
    }
    state.ResumeTiming();
    store->checkpoint();
  }
}
BENCHMARK(BM_Checkpoint)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_RawSqliteCheckpoint(benchmark::State& state) {
  BenchDir dir;
  RawStore raw(dir.file(), /*autoCheckpoint=*/false);
  int32_t f = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 1000; ++i) raw.frame(++f);
    state.ResumeTiming();
    raw.checkpoint();
  }
}
BENCHMARK(BM_RawSqliteCheckpoint)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
