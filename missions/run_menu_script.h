// The "Main Menu" scene of the vehicle run: the courses to drive (each button writes "Level" and
// starts "Game Play" with the chosen vehicle) and the way on to the game's menu ("MainMenu").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/reflection_fwd.h"
#include "engine/scene_script.h"

namespace engine {
struct AudioClip;
class Label;
}  // namespace engine

namespace missions {

class RunMenuScript : public engine::SceneScript {
 public:
  engine::Label* vehicleText = nullptr;
  std::vector<std::string> vehicleNames;  // entry i: garage vehicle i + 1, as the garage names it
  engine::Label* cashText = nullptr;
  int32_t courseCount = 1;
  const engine::AudioClip* click = nullptr;

  void Start() override;

  // Button handlers.
  void PlayCourse(const std::string& level);  // "1" .. courseCount
  void GameMenuButton();

 private:
  void playClick();
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<RunMenuScript>& c);

}  // namespace missions
