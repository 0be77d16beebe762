/*
 * Settles a finished mission and runs the buttons of its results panel. Start takes the earning
 * and outcome that the mission left in the store, pays, shows the matching view and writes the
 * store out; a completion also goes through unlockAndAskForRating. Both views freeze the game with
 * a time scale of 0, so Next, Restart and mainMenu first set it back to 1. Next and Restart then
 * hand the stored mode to startModeLoad, while mainMenu starts a loading routine of its own.
 */
#include "missions/final_game_over.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/ui.h"
#include "foundation/audio_script.h"
#include "foundation/loading_routine.h"
#include "foundation/player_settings.h"
#include "missions/mode_loads.h"
#include "missions/saturating_add.h"

namespace missions {

namespace {

// Store key of the highest open level for a mode, or null for a mode outside 0..2. Callers use
// that null as their test for an unknown mode.
const char* unlockCounter(int32_t mode) {
  switch (mode) {
    case 0:
      return "UnlockedLevel1";
    case 1:
      return "UnlockedLevel2";
    case 2:
      return "UnlockedLevel3";
    default:
      return nullptr;
  }
}

}  // namespace

bool FinalGameOver::present(const void* ref, const char* name) {
  return refs_.present(*this, ref, name);
}

void FinalGameOver::switchRef(engine::SceneObject* o, bool on, const char* name) {
  refs_.switchRef(*this, o, on, name);
}

// Calls `play` only when refs_ finds a sound board, so a scene without one still settles and shows
// its results.
template <class Play>
void FinalGameOver::sound(Play play) {
  if (foundation::AudioScript* board = refs_.soundBoard(*this)) play(*board);
}

void FinalGameOver::Start() {
  const int32_t earning = store().getInt("Earning");
  // The balance is kept from going below zero: 100 in cash with an earning of -150 gives -50,
  // which is stored as 0.
  totalEarning = std::max(saturatingAdd(foundation::cashBalance(store()), earning), 0);
  store().setInt("TotalEarning", totalEarning);

  // With earningTxt empty, the first present() below fails and the && skips the second, so one gap
  // is not reported as two.
  engine::Label* label = earningTxt ? earningTxt->getComponent<engine::Label>() : nullptr;
  if (present(earningTxt, "earningTxt") && present(label, "a Label on earningTxt"))
    label->text = " $ " + std::to_string(earning);

  const std::string outcome = store().getString("GameOver");
  if (outcome == "LevelFailed") {
    switchRef(earningBar, true, "earningBar");
    time().timeScale = 0.f;
    sound([](foundation::AudioScript& b) { b.playLevelFailedSound(); });
    switchRef(LevelFailed, true, "LevelFailed");
  } else if (outcome == "LevelComplete") {
    switchRef(earningBar, true, "earningBar");
    time().timeScale = 0.f;
    sound([](foundation::AudioScript& b) { b.PlayLevelCompleteSound(); });
    // Has to read "Level" while it still names the level just finished; Next raises it later.
    unlockAndAskForRating(store().getInt("Mode"));
    switchRef(levelComplete, true, "levelComplete");
  }
  // Any other outcome ("TimeUp", "LevelSkipped", none) is paid but shows nothing.

  // A mission's end is where its settlement goes to disk for good: the settlement is whole here,
  // and a frozen results screen is the moment a player puts the phone away.
  store().commit();
  store().checkpoint();
}

void FinalGameOver::unlockAndAskForRating(int32_t mode) {
  const char* counterKey = unlockCounter(mode);
  if (!counterKey) return;
  const int32_t level = store().getInt("Level");
  // No level was played (no row for it): nothing to open, nothing to rate.
  if (level < 1 || level > kLastLevel) {
    engine().log().write("FinalGameOver on " + object().path() + ": \"Level\" " +
                         std::to_string(level) + " is no level; nothing is unlocked");
    return;
  }
  // With "Level" 5 and a counter of 5 the counter becomes 6, and replaying level 3 then leaves it
  // at 6. Completing level 20 takes it to 21, one past kLastLevel.
  const int32_t unlocked = store().getInt(counterKey);
  // Only the highest open level opens the next; replays of older ones do not.
  if (unlocked == level && unlocked < std::numeric_limits<int32_t>::max())
    store().setInt(counterKey, unlocked + 1);
  if (level % kRateUsEvery == 0 && store().getInt("RateUs") == 0) {
    switchRef(rateUsdialog, true, "rateUsdialog");
    store().setInt("Rateus", 1);
  }
}

void FinalGameOver::Next() {
  time().timeScale = 1.f;
  const int32_t mode = store().getInt("Mode");
  if (!unlockCounter(mode)) {
    // Passed on only for the log line; "Level" stays as it is and the overlay stays off.
    startModeLoad(*this, mode);  // logs it
    return;
  }
  const int32_t level = store().getInt("Level");
  // After the last level the panel stays; the game behind it runs again.
  if (level >= kLastLevel) return;
  switchRef(loading, true, "loading");
  // Stored before the load begins, because the next scene picks its level from this key. From 19
  // it becomes 20; at 20 the return above has already been taken.
  store().setInt("Level", level + 1);
  startModeLoad(*this, mode);
}

// Leaves "Level" alone, so the mode's scene comes up with the same level.
void FinalGameOver::Restart() {
  time().timeScale = 1.f;
  switchRef(loading, true, "loading");
  startModeLoad(*this, store().getInt("Mode"));
}

void FinalGameOver::mainMenu() {
  time().timeScale = 1.f;  // the closing wait is in scaled time
  switchRef(loading, true, "loading");
  StartRoutine(WaitMainMenu());
}

// Stores no answer, so a later level may ask again.
void FinalGameOver::Rateuslater() {
  switchRef(rateUsdialog, false, "rateUsdialog");
}

void FinalGameOver::Rateusnow() {
  engine().app().openURL(storePage + engine().app().identifier);
  store().setInt("RateUs", 1);
  switchRef(rateUsdialog, false, "rateUsdialog");
}

engine::FrameRoutine FinalGameOver::WaitMainMenu() {
  return foundation::LoadingRoutine(engine(), "MainMenu", &loadingbar,
                                    foundation::LoadingVariant::ClosingWait);
}

// The strings are what scenes look members up by, so they must stay the same even when a C++
// member is renamed.
void reflect(engine::ClassBuilder<FinalGameOver>& c) {
  c.field("LevelFailed", &FinalGameOver::LevelFailed)
      .field("levelComplete", &FinalGameOver::levelComplete)
      .field("loading", &FinalGameOver::loading)
      .field("loadingbar", &FinalGameOver::loadingbar)
      .field("earningTxt", &FinalGameOver::earningTxt)
      .field("earningBar", &FinalGameOver::earningBar)
      .field("rateUsdialog", &FinalGameOver::rateUsdialog)
      .field("totalEarning", &FinalGameOver::totalEarning)
      .field("totalEarningTxt", &FinalGameOver::totalEarningTxt)
      .field("Stars", &FinalGameOver::Stars)
      .field("storePage", &FinalGameOver::storePage)
      .handler("Next", &FinalGameOver::Next)
      .handler("Restart", &FinalGameOver::Restart)
      .handler("mainMenu", &FinalGameOver::mainMenu)
      .handler("Rateuslater", &FinalGameOver::Rateuslater)
      .handler("Rateusnow", &FinalGameOver::Rateusnow);
}

}  // namespace missions
