// What recording costs a step: the pose digest taken after every step and the full digest (every
// object's reflected values and the store) taken once a second, beside one step of the mission
// they are taken of.
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>

#include "app/game.h"
#include "app/world_digest.h"
#include "engine/engine.h"

namespace {

// A mission of level 4 under way, as the committed fight plays it.
std::unique_ptr<app::Game> mission() {
  app::GameOptions o;
  o.store = ":memory:";
  auto game = std::make_unique<app::Game>(o);
  game->engine().store().setInt("Level", 4);
  game->engine().store().setInt("Mode", 0);
  if (game->loadStartScene("GamePlay", std::cerr)) return nullptr;
  for (int i = 0; i < 60; ++i) game->engine().step();
  return game;
}

void BM_MissionStep(benchmark::State& state) {
  auto game = mission();
  if (!game) return state.SkipWithError("no mission");
  int steps = 0;
  for (auto _ : state) {
    // A fresh mission every ten seconds, so that the steps measured are of a fight, not of the
    // results panel after it.
    if (++steps % 600 == 0) {
      state.PauseTiming();
      game = mission();
      state.ResumeTiming();
    }
    game->engine().step();
  }
}

void BM_PoseDigest(benchmark::State& state) {
  auto game = mission();
  if (!game) return state.SkipWithError("no mission");
  for (auto _ : state) benchmark::DoNotOptimize(app::poseDigest(game->engine()));
}

void BM_WorldDigest(benchmark::State& state) {
  auto game = mission();
  if (!game) return state.SkipWithError("no mission");
  for (auto _ : state)
    benchmark::DoNotOptimize(app::worldDigest(app::objectDigests(game->engine())));
}

}  // namespace

BENCHMARK(BM_MissionStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PoseDigest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldDigest)->Unit(benchmark::kMicrosecond);
