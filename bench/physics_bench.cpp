// What physics costs a frame: a room with 50 bodies tumbling onto a floor and 100 ray casts (the
// shots and sight lines of a busy fight), and the ray casts alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "engine/engine.h"
#include "engine/physics.h"

namespace {

constexpr int kBodies = 50;
constexpr int kRays = 100;

void buildRoom(engine::Scene& s) {
  auto solid = [&](const std::string& name, glm::vec3 pos, glm::vec3 size) -> engine::SceneObject& {
    engine::SceneObject& o = s.createObject(name);
    o.transform.setLocalPosition(pos);
    o.addComponent<engine::Collider>().setSize(size);
    return o;
  };
  solid("Floor", {0, 0, 0}, {30, 1, 30});
  solid("WallN", {0, 3, 15}, {30, 6, 1});
  solid("WallS", {0, 3, -15}, {30, 6, 1});
  solid("WallE", {15, 3, 0}, {1, 6, 30});
  solid("WallW", {-15, 3, 0}, {1, 6, 30});
  for (int i = 0; i < kBodies; ++i) {
    // Staggered so that they land on each other and keep the solver busy.
    glm::vec3 p(static_cast<float>(i % 5) * 1.1f - 2.2f, 2.f + static_cast<float>(i / 5) * 1.2f,
                static_cast<float>(i % 3) * 0.4f);
    engine::SceneObject& o = solid("Crate" + std::to_string(i), p, glm::vec3(1.f));
    if (i % 4 == 0) {
      auto& c = *o.getComponent<engine::Collider>();
      c.setShape(static_cast<int32_t>(engine::ShapeKind::Sphere));
      c.setRadius(0.5f);
    }
    o.addComponent<engine::RigidBody>();
  }
}

int castRays(engine::PhysicsWorld& world) {
  int hits = 0;
  engine::RaycastHit hit;
  for (int i = 0; i < kRays; ++i) {
    float a = static_cast<float>(i) * 0.0628f;
    glm::vec3 dir(std::sin(a), -0.1f, std::cos(a));
    hits += world.raycast({0, 1.5f, -12}, dir, 50.f, hit) ? 1 : 0;
  }
  return hits;
}

void BM_PhysicsFrame(benchmark::State& state) {
  engine::Engine eng;
  engine::PhysicsSystem phys(eng);
  eng.addSystem(&phys);
  eng.registerScene("Room", [](engine::Scene& s, std::string&) {
    buildRoom(s);
    return true;
  });
  eng.loadScene("Room");
  int frames = 0;
  int hits = 0;
  for (auto _ : state) {
    // Bodies come to rest after a few seconds; start the fall again so the solver stays busy.
    if (++frames % 240 == 0) {
      state.PauseTiming();
      eng.loadScene("Room");
      state.ResumeTiming();
    }
    eng.step();
    hits += castRays(eng.scene()->extension<engine::PhysicsWorld>());
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PhysicsFrame);

void BM_RaycastsOnly(benchmark::State& state) {
  engine::Engine eng;
  engine::PhysicsSystem phys(eng);
  eng.addSystem(&phys);
  eng.registerScene("Room", [](engine::Scene& s, std::string&) {
    buildRoom(s);
    return true;
  });
  eng.loadScene("Room");
  eng.runFrames(60);
  auto& world = eng.scene()->extension<engine::PhysicsWorld>();
  int hits = 0;
  for (auto _ : state) hits += castRays(world);
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_RaycastsOnly);

}  // namespace
