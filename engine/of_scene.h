// The script a class keeps in its static `instance`, when it belongs to a given scene and is still
// in it. Those statics outlive their scene on purpose (a replaced scene's scripts linger until the
// engine frees that scene, a destroyed object stays until its scene ends), so every reader goes
// through here rather than trusting the pointer alone.
#pragma once

#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/scene_object.h"

namespace engine {

template <class T>
T* ofScene(const Scene* scene) {
  T* s = T::instance;
  return scene && s && &s->scene() == scene && !s->object().destroyed() ? s : nullptr;
}

template <class T>
T* ofScene(const Scene& scene) {
  return ofScene<T>(&scene);
}

// The same for the scene the engine runs now; null with no engine or no scene.
template <class T>
T* ofRunningScene() {
  const Engine* e = Engine::currentOrNull();
  return ofScene<T>(e ? e->scene() : nullptr);
}

}  // namespace engine
