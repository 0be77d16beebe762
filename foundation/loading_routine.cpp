#include "foundation/loading_routine.h"

#include <memory>

#include "engine/engine.h"
#include "engine/ui.h"

namespace foundation {

engine::FrameRoutine LoadingRoutine(engine::Engine& engine, std::string scene,
                                    engine::Slider* const* bar, LoadingVariant variant) {
  std::shared_ptr<engine::SceneLoad> load = engine.loadSceneAsync(scene);
  load->allowSceneActivation = true;
  // The engine has logged the unknown name or the bad content; such a load never finishes, so
  // there is nothing more to wait for and no progress worth showing.
  bool barMissing = false;
  while (!load->isDone()) {
    if (load->failed()) co_return;
    engine::Slider* slider = bar ? *bar : nullptr;
    if (slider) {
      slider->setValue(load->progress() * 100.f);
    } else if (!barMissing) {
      // An empty field in the scene file: the load still goes on, only the bar is not shown.
      barMissing = true;
      engine.log().write("Loading '" + scene + "' has no loading bar to show the progress on");
    }
    co_await engine::NextFrame{};
  }
  if (variant == LoadingVariant::ClosingWait) co_await engine::WaitSeconds{1.0};
}

}  // namespace foundation
