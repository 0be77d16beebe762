// What the screen scripts of the menu scene share: the sound board of this scene, and switching
// the objects their fields name, with one log line per empty field instead of a crash.
#pragma once

#include <set>
#include <string>

#include "engine/scene_script.h"

namespace engine {
class SceneObject;
}

namespace foundation {

class MenuScreen : public engine::SceneScript {
 public:
  MenuScreen() = default;
  MenuScreen(const MenuScreen& o) : SceneScript(o) {}

 protected:
  // The sound board's plain click and the arrows' click; nothing (logged once) without a board
  // of this scene.
  void clickSound();
  void settingsClickSound();
  // Switches the object a field refers to; an empty field is logged once, by its name.
  void switchRef(engine::SceneObject* o, bool on, const char* name);
  // Whether a field is filled; an empty one is logged once.
  bool present(const void* ref, const char* name);

 private:
  std::set<std::string> reportedMissing_;
};

}  // namespace foundation
