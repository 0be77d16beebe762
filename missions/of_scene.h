// The script registered in T::instance, when it belongs to `scene`: a replaced scene's script may
// linger until the engine frees that scene, and must not be driven meanwhile.
#pragma once

#include "engine/scene.h"

namespace missions {

template <class T>
T* ofScene(const engine::Scene& scene) {
  T* s = T::instance;
  return s && &s->scene() == &scene ? s : nullptr;
}

}  // namespace missions
