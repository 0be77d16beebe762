// One command line through the automation driver against a small scene: an answer of exactly
// one line ("ok", a value or "error: ..."), and never a crash.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/driver.h"
#include "app/game_registry.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/scene_file.h"
#include "fuzz/fuzz_scene.h"

namespace {

// Runs of many frames are valid requests that only take long; they are left out of the search.
bool tooManyFrames(std::string_view line) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  line.remove_prefix(start);
  const bool frames = line.rfind("frames", 0) == 0, seconds = line.rfind("seconds", 0) == 0;
  if (!frames && !seconds) return false;
  const size_t digits = line.find_first_of("0123456789");
  if (digits == std::string_view::npos) return false;
  double n = 0;
  std::from_chars(line.data() + digits, line.data() + line.size(), n);
  return line.find_first_of("eE", digits) != std::string_view::npos || (seconds ? n * 60 : n) > 120;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (app::registerGameTypes(), true);
  (void)registered;
  std::string line(reinterpret_cast<const char*>(data), size);
  line = line.substr(0, line.find('\n'));  // the driver reads line by line
  if (tooManyFrames(line)) return 0;

  // One engine for the run, as the headless runner keeps one; each input starts on a freshly
  // loaded scene with a clean store and time scale.
  static engine::Engine engine;
  static engine::PhysicsSystem physics(engine);
  static const bool ready = [] {
    engine.addSystem(&physics);
    static const nlohmann::json doc = nlohmann::json::parse(fuzz::kSmallScene);
    engine.registerScene("Fuzz", [](engine::Scene& scene, std::string& error) {
      return engine::buildScene(doc, "fuzz.json", scene, error);
    });
    engine.registerScene("Empty", [](engine::Scene&, std::string&) { return true; });
    return true;
  }();
  (void)ready;
  engine::MemoryStore store;
  engine.setStore(&store);
  engine.time().timeScale = 1.f;
  engine.app().quitRequested = false;
  if (!engine.loadScene("Fuzz")) {
    std::fprintf(stderr, "the fuzz scene did not load\n");
    __builtin_trap();
  }
  app::Driver driver(engine);
  const std::optional<std::string> answer = driver.execute(line);
  // An empty answer is an empty stored text; a line break would end the answer early.
  if (answer && answer->find_first_of("\r\n") != std::string::npos) {
    std::fprintf(stderr, "not one line: %s\n", answer->c_str());
    __builtin_trap();
  }
  for (int k = 0; k < static_cast<int>(engine::Key::Count); ++k)
    engine.input().setKey(static_cast<engine::Key>(k), false);
  engine.setStore(nullptr);
  return 0;
}
