#pragma once

namespace missions {
// Registers this folder's script classes with the reflection registry. Called once, at start.
void registerMissionTypes();
}  // namespace missions
