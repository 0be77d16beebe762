#pragma once

namespace app {
// Registers every component and script class of the engine, the package and the game. Idempotent.
void registerGameTypes();
}  // namespace app
