#pragma once

namespace foundation {
// Registers this folder's script classes with the reflection registry. Called once, at start.
void registerFoundationTypes();
}  // namespace foundation
