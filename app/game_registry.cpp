#include "app/game_registry.h"

#include <mutex>

#include "engine/builtin_types.h"

namespace app {

void registerGameTypes() {
  static std::once_flag once;
  std::call_once(once, [] { engine::registerBuiltinTypes(); });
}

}  // namespace app
