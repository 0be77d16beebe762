// Any text handed to the scene file loader is built or refused with a message; never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/game_registry.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/scene_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (app::registerGameTypes(), true);
  (void)registered;
  engine::Engine engine;
  engine::Scene scene(engine, "Fuzz");
  std::string error;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!engine::buildSceneFromText(text, "fuzz.json", scene, error) && error.empty()) {
    std::fprintf(stderr, "refused without a message\n");
    __builtin_trap();
  }
  return 0;
}
