#include "missions/level_manager_script.h"

#include "engine/engine.h"

namespace missions {

LevelManagerScript* LevelManagerScript::instance = nullptr;

LevelManagerScript::~LevelManagerScript() {
  if (instance == this) instance = nullptr;
}

void LevelManagerScript::Awake() {
  instance = this;
}

void LevelManagerScript::LevelFailed() {
  engine().log().write("LevelFailed");
  levelFailedCalled = true;
}

void LevelManagerScript::HideHeadShotText() {
  if (headShotText) headShotText->setActive(false);
}

}  // namespace missions
