// The mode selection: three modes of 20 missions; a mode button writes "Mode" and opens that
// mode's level selection at the next frame. Back returns to the armoury.
#pragma once

#include <cstdint>

#include "engine/reflection_fwd.h"
#include "foundation/menu_screen.h"

namespace engine {
class SceneObject;
}

namespace frontend {

class ModeSelectionScript : public foundation::MenuScreen {
 public:
  engine::SceneObject* mode1LevelsPanel = nullptr;
  engine::SceneObject* mode2LevelsPanel = nullptr;
  engine::SceneObject* mode3LevelsPanel = nullptr;
  engine::SceneObject* modeSelectionScript = nullptr;
  engine::SceneObject* modeSelectionPanel = nullptr;
  engine::SceneObject* weaponSelectionScript = nullptr;
  engine::SceneObject* weaponSelectionPanel = nullptr;
  engine::SceneObject* mode1Script = nullptr;
  engine::SceneObject* mode2Script = nullptr;
  engine::SceneObject* mode3Script = nullptr;
  engine::SceneObject* loading = nullptr;
  engine::SceneObject* wCam = nullptr;
  engine::SceneObject* mCam = nullptr;
  engine::SceneObject* backButton = nullptr;

  ModeSelectionScript() = default;
  ModeSelectionScript(const ModeSelectionScript&) = default;

  void Start() override;

  void Mode1Button();
  void Mode2Button();
  void Mode3Button();
  void BackButtonFun();

  engine::FrameRoutine Waitformode1();
  engine::FrameRoutine Waitformode2();
  engine::FrameRoutine Waitformode3();
  engine::FrameRoutine waitforback();

 private:
  void leave(engine::FrameRoutine routine);
  engine::FrameRoutine waitForMode(int32_t mode, engine::SceneObject* panel,
                                   engine::SceneObject* script);
};

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<ModeSelectionScript>& c);

}  // namespace frontend
