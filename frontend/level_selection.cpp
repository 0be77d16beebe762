/*
 * Takes a level choice from button press to mission load. OnEnable reads how many levels are
 * playable into unlockLevelNum; a press sets levelNum, and NextButtonFunction compares the two
 * through locked() and either opens the lock dialog or starts the load. unlockLevelNum is a copy
 * of the stored counter, so it has to be read again whenever the counter changes. The reflect
 * functions at the end publish the shared fields under each screen's own names.
 */
#include "frontend/level_selection.h"

#include <charconv>
#include <limits>

#include "engine/engine.h"
#include "engine/reflection.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "foundation/loading_routine.h"

namespace frontend {

// from_chars skips no spaces and stops at the first character that does not fit, so the whole text
// was a number only if it stopped at the end: "12" passes, "12a" and " 12" do not. `out` is
// written on success only.
bool parseLevelNumber(const std::string& text, int32_t& out) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return false;
  out = value;
  return true;
}

void LevelSelection::OnEnable() {
  if (!mode_.unlockCounter) {
    // With the largest value locked() is false for every level, and the loop below is bounded by
    // the number of buttons alone.
    unlockLevelNum = std::numeric_limits<int32_t>::max();
  } else {
    // A counter of 0 is taken as not yet set up and raised to 1, so the first level is playable.
    if (store().getInt(mode_.unlockCounter) == 0) {
      store().setInt(mode_.unlockCounter, 1);
      store().setString("1", "1 0");
    }
    unlockLevelNum = store().getInt(mode_.unlockCounter);
  }
  levelNum = 1;
  // The only place that allows a new load: once one has started, the screen must be enabled again
  // before another can.
  loadStarted_ = false;
  // With a counter of 3, entries 0 to 2 lose their markers, which are levels 1 to 3. The
  // comparison is signed so that a negative counter hides none instead of turning into a huge
  // number.
  for (size_t i = 0; static_cast<int64_t>(i) < unlockLevelNum && i < levelButton.size(); ++i) {
    engine::Button* button = levelButton[i];
    engine::SceneObject* marker = button ? button->object().child(0) : nullptr;
    switchRef(marker, false, "lock marker (child 0 of a level button)");
  }
}

void LevelSelection::LoadLevel(const std::string& levelName) {
  clickSound();
  int32_t level = 0;
  if (!parseLevelNumber(levelName, level)) {
    engine().log().write(className() + ": \"" + levelName +
                         "\" is no level number; nothing is chosen");
    return;
  }
  // Must come before locked() is asked below, since that reads levelNum.
  levelNum = level;
  engine().log().write(std::to_string(levelNum));
  store().setInt("Level", levelNum);
  // Switches both ways: an open level also closes a dialog left over from a locked one.
  switchRef(lockDialog, locked(), "lockDialog");
  NextButtonFunction();
}

void LevelSelection::Selectlevel() {
  store().setInt("Level", levelNum);
  if (locked()) engine().log().write(std::to_string(levelNum));
  switchRef(lockDialog, locked(), "lockDialog");
  NextButtonFunction();
}

void LevelSelection::NextButtonFunction() {
  clickSound();
  // The level equal to the counter is still open: with 3 unlocked, level 3 loads and level 4
  // brings up the dialog.
  if (locked()) {
    switchRef(lockDialog, true, "lockDialog");
    return;
  }
  if (loadStarted_) return;
  // Set before the routine starts, so a second press while the bar fills does nothing.
  loadStarted_ = true;
  switchRef(loading, true, "loading");
  StartRoutine(Wait());
}

void LevelSelection::OkButtonClick() {
  clickSound();
  switchRef(lockDialog, false, "lockDialog");
}

void LevelSelection::BackButton() {
  engine().log().write("Back");
  clickSound();
  switchRef(loading, true, "loading");
  StartRoutine(WaitforBack());
}

void LevelSelection::Unlocklevelbutton() {
  clickSound();
  if (!mode_.unlockCounter) return;  // every level is open already
  const int32_t counter = store().getInt(mode_.unlockCounter);
  // No upper bound is needed, but the counter must not wrap round to locking everything.
  if (counter < std::numeric_limits<int32_t>::max()) store().setInt(mode_.unlockCounter, counter + 1);
  store().setInt(mode_.unlockMarker, 1);
  // Read back so that locked() follows the new counter at once. The lock markers are not touched
  // here; OnEnable hides them.
  unlockLevelNum = store().getInt(mode_.unlockCounter);
}

// Not a coroutine itself: it returns the loading routine for StartRoutine to run. The routine gets
// the address of the loadingbar field, so this screen must outlive it.
engine::FrameRoutine LevelSelection::Wait() {
  return foundation::LoadingRoutine(engine(), mode_.missionScene, &loadingbar,
                                    foundation::LoadingVariant::Plain);
}

// All switches come after the one wait and run in a single go. Don't add a wait after the first of
// them: a script whose object is off is no longer resumed, and Back's screen would not open.
engine::FrameRoutine LevelSelection::WaitforBack() {
  co_await engine::WaitSeconds{0.5};
  switchRef(ownScript, false, "own script object");
  switchRef(ownPanel, false, "own panel");
  switchRef(backPanel, true, "Back's panel");
  switchRef(backScript, true, "Back's script object");
  switchRef(loading, false, "loading");
}

namespace {

// A field of the shared base as a member of the screen's own class, for its reflect.
template <class T, class M>
M T::*member(M LevelSelection::*m) {
  // The return converts a pointer to a base member into one of T. Writing &T::levelButton would
  // not do, as its type still names LevelSelection.
  return m;
}

// The level screens share their fields and handlers: the own pair is numbered after the screen
// and Back's pair goes under the names of the screen it opens.
template <class T>
void reflectLevelSelection(engine::ClassBuilder<T>& c, const std::string& number,
                           const std::string& backTo) {
  // The names are put together from the arguments: "1" and "weaponSelection" give
  // levelSelectionPanel1 and weaponSelectionPanel. Scene files look fields up by these texts, so a
  // changed argument cuts their links.
  c.field("levelButton", member<T>(&LevelSelection::levelButton))
      .field("backButton", member<T>(&LevelSelection::backButton))
      .field("loading", member<T>(&LevelSelection::loading))
      .field("loadingbar", member<T>(&LevelSelection::loadingbar))
      .field("levelNum", member<T>(&LevelSelection::levelNum))
      .field("unlockLevelNum", member<T>(&LevelSelection::unlockLevelNum))
      .field("lockDialog", member<T>(&LevelSelection::lockDialog))
      .field("lockDialogOkButton", member<T>(&LevelSelection::lockDialogOkButton))
      .field("levelSelectionPanel" + number, member<T>(&LevelSelection::ownPanel))
      .field("levelSelectionScript" + number, member<T>(&LevelSelection::ownScript))
      .field(backTo + "Panel", member<T>(&LevelSelection::backPanel))
      .field(backTo + "Script", member<T>(&LevelSelection::backScript))
      .handler("LoadLevel", &T::LoadLevel)
      .handler("Selectlevel", &T::Selectlevel)
      .handler("NextButtonFunction", &T::NextButtonFunction)
      .handler("OkButtonClick", &T::OkButtonClick)
      .handler("BackButton", &T::BackButton)
      .handler("Unlocklevelbutton", &T::Unlocklevelbutton);
}

}  // namespace

void reflect(engine::ClassBuilder<LevelSelection1>& c) {
  reflectLevelSelection(c, "1", "weaponSelection");
}

void reflect(engine::ClassBuilder<LevelSelection2>& c) {
  reflectLevelSelection(c, "2", "modeSelection");
}

void reflect(engine::ClassBuilder<LevelSelection3>& c) {
  reflectLevelSelection(c, "3", "modeSelection");
}

void reflect(engine::ClassBuilder<RunLevelSelection>& c) {
  reflectLevelSelection(c, "Run", "vehicleSelection");
}

}  // namespace frontend
