/*
 * Gives the menu's screen scripts their click sounds and object switching, and turns an empty
 * reference into a log line. Both kinds of helper end in present, which holds the one set of names
 * already reported.
 */
#include "foundation/menu_screen.h"

#include "engine/engine.h"
#include "engine/scene_object.h"
#include "foundation/audio_script.h"

namespace foundation {

namespace {
// A board of a replaced scene may linger until the engine frees it; only this scene's one plays.
AudioScript* boardOf(const engine::Scene& scene) {
  AudioScript* board = AudioScript::instance;
  return board && &board->scene() == &scene ? board : nullptr;
}
}  // namespace

bool MenuScreen::present(const void* ref, const char* name) {
  if (ref) return true;
  // insert reports true only for a name not yet in the set, so a repeat stays silent. The set is
  // per screen: two screens each write their own line.
  if (reportedMissing_.insert(name).second)
    engine().log().write(className() + " on " + object().path() + " has no " + name +
                         "; what needs it is left out");
  return false;
}

void MenuScreen::switchRef(engine::SceneObject* o, bool on, const char* name) {
  if (present(o, name)) o->setActive(on);
}

// Both click methods pass present the same text, so a screen without a board writes one line for
// the two.
void MenuScreen::clickSound() {
  if (AudioScript* board = boardOf(scene()))
    board->PlayClickSound();
  else
    present(nullptr, "sound board (AudioScript)");
}

void MenuScreen::settingsClickSound() {
  if (AudioScript* board = boardOf(scene()))
    board->PlaySettingsClickSound();
  else
    present(nullptr, "sound board (AudioScript)");
}

}  // namespace foundation
