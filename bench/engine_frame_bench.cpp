// Cost of one frame of the engine loop with many scripts and routines.
#include <benchmark/benchmark.h>

#include <mutex>

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/scene_script.h"

namespace {

class Spinner : public engine::SceneScript {
 public:
  void Update() override {
    engine::Transform& t = transform();
    glm::vec3 p = t.localPosition();
    p.x += 0.01f;
    t.setLocalPosition(p);
  }
  // The routine never returns: each time its wait ends it waits again, so every spinner keeps one
  // pending routine for the whole run.
  void Start() override { StartRoutine(Blink()); }
  engine::FrameRoutine Blink() {
    for (;;) co_await engine::WaitSeconds{0.1};
  }
};

void BM_Frame(benchmark::State& state) {
  static std::once_flag once;
  // The library calls this function repeatedly, for each argument and while it settles the
  // iteration count; the flag keeps the registration to one.
  std::call_once(once, [] { engine::Registry::get().add<Spinner>("BenchSpinner"); });
  engine::Engine eng;
  const int n = static_cast<int>(state.range(0));
  eng.registerScene("Bench", [n](engine::Scene& s, std::string&) {
    for (int i = 0; i < n; ++i) s.createObject("o" + std::to_string(i)).addComponent<Spinner>();
    return true;
  });
  eng.loadScene("Bench");
  for (auto _ : state) eng.step();
  // Counts one item per object per frame, so the rates for 100 and 1000 compare directly.
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Frame)->Arg(100)->Arg(1000);

}  // namespace
