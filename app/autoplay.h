// Autoplay: the game plays missions by itself the way a player would, for a check that the whole
// game works without anyone at the controls (fps-game --headless --autoplay N).
//
// Each visit goes through the menu buttons when the menu scene has them (main menu's Play; the
// armoury, buying the next weapon when the balance allows; a mode, rotating; the highest unlocked
// level), then plays up to kMissionsPerVisit missions with the results panel's Next (completed)
// or Restart (failed) before going back through the menu. A menu screen that does not appear in
// time is logged once, and missions are then started directly: "Mode" and "Level" written and the
// mission scene loaded. Buttons are pressed by their handler names through the driver's `click`.
#pragma once

#include <iosfwd>

namespace app {

class Game;
class StepWatcher;

struct AutoplaySettings {
  int missions = 1;
  double frameSeconds = 1.0 / 60.0;  // the engine's fixed frame
  double giveUpSeconds = 180;        // game time after which a mission is given up
  double screenSeconds = 8;          // a menu screen not shown by then is taken as missing
  int missionsPerVisit = 3;          // missions between two walks through the menu
  StepWatcher* watcher = nullptr;    // told around each step (a recording or a replay)
};

// Plays `settings.missions` missions from the game's loaded scene: one line per mission on `out`,
// then a summary line; notes (a missing screen, a mission given up) on `err`. Returns 0, or 1 when
// no mission could be started or the lines could not be written.
int runAutoplay(Game& game, const AutoplaySettings& settings, std::ostream& out,
                std::ostream& err);

}  // namespace app
