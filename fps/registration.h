#pragma once

namespace fps {
// Registers this folder's script classes with the reflection registry. Called once, at start.
void registerFpsTypes();
}  // namespace fps
