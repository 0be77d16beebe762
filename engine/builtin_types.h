#pragma once

namespace engine {
// Registers the engine's own components (widgets, camera, audio source, ...). Idempotent.
void registerBuiltinTypes();
}  // namespace engine
