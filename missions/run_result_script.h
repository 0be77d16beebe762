// The "Game Over" scene of the vehicle run: shows how the run ended ("LevelComplete" with the
// seconds left, "TimeUp", "LevelSkipped"), credits a finished run's earning to the cash, and leads
// on: the same course again, the next course, or the run's menu ("Main Menu").
#pragma once

#include <cstdint>

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"

namespace engine {
struct AudioClip;
class Label;
class SceneObject;
}  // namespace engine

namespace missions {

class RunResultScript : public engine::SceneScript {
 public:
  engine::Label* titleText = nullptr;
  engine::Label* detailText = nullptr;
  engine::Label* earningText = nullptr;
  engine::Label* cashText = nullptr;
  engine::SceneObject* completeBanner = nullptr;
  engine::SceneObject* failedBanner = nullptr;
  engine::SceneObject* nextButton = nullptr;  // shown once a course is finished or skipped
  int32_t courseCount = 1;                    // the courses of "Game Play"
  const engine::AudioClip* click = nullptr;

  void Start() override;

  // Button handlers.
  void RetryButton();
  void NextButton();
  void MenuButton();

 private:
  void playClick();
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<RunResultScript>& c);

}  // namespace missions
