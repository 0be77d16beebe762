// Runtime state of a component that a copy starts afresh: Scene::instantiate copies components
// through their copy constructors, and a copy must find its own objects again instead of sharing
// the original's pointers, timers and flags.
#pragma once

namespace fps {

template <class T>
struct FreshOnCopy : T {
  FreshOnCopy() = default;
  FreshOnCopy(const FreshOnCopy&) : T() {}
  FreshOnCopy& operator=(const FreshOnCopy&) { return *this; }
};

}  // namespace fps
