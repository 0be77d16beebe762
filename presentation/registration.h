#pragma once

namespace presentation {
// Registers this folder's script classes with the reflection registry. Called once, at start.
void registerPresentationTypes();
}  // namespace presentation
