#pragma once

namespace shop {
// Registers this folder's script classes with the reflection registry. Called once, at start.
void registerShopTypes();
}  // namespace shop
