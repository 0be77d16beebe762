// The first screen: keeps the display awake and, 4 seconds later, replaces itself with the menu.
#pragma once

#include "engine/scene_script.h"

namespace frontend {

class SplashController : public engine::SceneScript {
 public:
  static constexpr double kSplashSeconds = 4.0;

  void Start() override;
  void LoadSplash();
};

}  // namespace frontend
