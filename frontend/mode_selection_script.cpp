/*
 * Moves the player from the mode selection to one of three level selections or back to the weapon
 * selection. A button hands a routine to leave(), which shows the loading object and starts it;
 * after its wait the routine shows the target's objects, then hides this screen's pair and the
 * loading object. The choice reaches the next screen through the store's "Mode" value, 0 to 2.
 */
#include "frontend/mode_selection_script.h"

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/scene_object.h"

namespace frontend {

void ModeSelectionScript::Start() {
  // All three pairs start hidden, so that waitForMode() later has to switch on just the chosen
  // one.
  switchRef(mode1LevelsPanel, false, "mode1LevelsPanel");
  switchRef(mode2LevelsPanel, false, "mode2LevelsPanel");
  switchRef(mode3LevelsPanel, false, "mode3LevelsPanel");
  switchRef(mode1Script, false, "mode1Script");
  switchRef(mode2Script, false, "mode2Script");
  switchRef(mode3Script, false, "mode3Script");
}

// The loading object goes on here, ahead of the routine's wait; both routines switch it off as
// their last step.
void ModeSelectionScript::leave(engine::FrameRoutine routine) {
  clickSound();
  switchRef(loading, true, "loading");
  StartRoutine(std::move(routine));
}

void ModeSelectionScript::Mode1Button() {
  leave(Waitformode1());
}
void ModeSelectionScript::Mode2Button() {
  leave(Waitformode2());
}
void ModeSelectionScript::Mode3Button() {
  leave(Waitformode3());
}
void ModeSelectionScript::BackButtonFun() {
  leave(waitforback());
}

engine::FrameRoutine ModeSelectionScript::Waitformode1() {
  return waitForMode(0, mode1LevelsPanel, mode1Script);
}
engine::FrameRoutine ModeSelectionScript::Waitformode2() {
  return waitForMode(1, mode2LevelsPanel, mode2Script);
}
engine::FrameRoutine ModeSelectionScript::Waitformode3() {
  return waitForMode(2, mode3LevelsPanel, mode3Script);
}

// The three Waitformode functions are plain functions that return this coroutine, so mode, panel
// and script are copied into it at the button press, before the wait.
engine::FrameRoutine ModeSelectionScript::waitForMode(int32_t mode, engine::SceneObject* panel,
                                                      engine::SceneObject* script) {
  co_await engine::WaitSeconds{0};
  // Before the level selection opens: its activation reads the mode's counter.
  store().setInt("Mode", mode);
  // No further wait follows, so the exchange of screens runs through in one go, with the loading
  // object going off last.
  switchRef(panel, true, "the mode's level panel");
  switchRef(script, true, "the mode's level script object");
  switchRef(modeSelectionScript, false, "modeSelectionScript");
  switchRef(modeSelectionPanel, false, "modeSelectionPanel");
  switchRef(loading, false, "loading");
}

engine::FrameRoutine ModeSelectionScript::waitforback() {
  co_await engine::WaitSeconds{0};
  // Unlike the way forward, going back also changes mCam and wCam. "Mode" is not written here, so
  // the last choice stays in the store.
  switchRef(mCam, true, "mCam");
  switchRef(wCam, false, "wCam");
  switchRef(weaponSelectionScript, true, "weaponSelectionScript");
  switchRef(weaponSelectionPanel, true, "weaponSelectionPanel");
  switchRef(modeSelectionScript, false, "modeSelectionScript");
  switchRef(modeSelectionPanel, false, "modeSelectionPanel");
  switchRef(loading, false, "loading");
}

void reflect(engine::ClassBuilder<ModeSelectionScript>& c) {
  c.field("mode1LevelsPanel", &ModeSelectionScript::mode1LevelsPanel)
      .field("mode2LevelsPanel", &ModeSelectionScript::mode2LevelsPanel)
      .field("mode3LevelsPanel", &ModeSelectionScript::mode3LevelsPanel)
      .field("modeSelectionScript", &ModeSelectionScript::modeSelectionScript)
      .field("modeSelectionPanel", &ModeSelectionScript::modeSelectionPanel)
      .field("weaponSelectionScript", &ModeSelectionScript::weaponSelectionScript)
      .field("weaponSelectionPanel", &ModeSelectionScript::weaponSelectionPanel)
      .field("mode1Script", &ModeSelectionScript::mode1Script)
      .field("mode2Script", &ModeSelectionScript::mode2Script)
      .field("mode3Script", &ModeSelectionScript::mode3Script)
      .field("loading", &ModeSelectionScript::loading)
      .field("wCam", &ModeSelectionScript::wCam)
      .field("mCam", &ModeSelectionScript::mCam)
      .field("backButton", &ModeSelectionScript::backButton)
      .handler("Mode1Button", &ModeSelectionScript::Mode1Button)
      .handler("Mode2Button", &ModeSelectionScript::Mode2Button)
      .handler("Mode3Button", &ModeSelectionScript::Mode3Button)
      .handler("BackButtonFun", &ModeSelectionScript::BackButtonFun);
}

}  // namespace frontend
