// What the save store costs a frame: reads, a frame's commit, an idle commit, and opening.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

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

}  // namespace
