// The first screen: keeps the display awake and, 4 seconds later, replaces itself with the menu.
// Its loading bar, if the scene gives one, fills over those seconds.
#pragma once

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"

namespace engine {
class Slider;
}

namespace frontend {

class SplashController : public engine::SceneScript {
 public:
  static constexpr double kSplashSeconds = 4.0;

  engine::Slider* loadingbar = nullptr;  // 0..100, optional

  void Start() override;
  void Update() override;
  void LoadSplash();

 private:
  double startedAt_ = 0;  // scaled time, as the wait runs
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<SplashController>& c);

}  // namespace frontend
