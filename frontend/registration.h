#pragma once

namespace frontend {
// Registers this folder's script classes with the reflection registry. Called once, at start.
void registerFrontendTypes();
}  // namespace frontend
