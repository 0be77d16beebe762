// The level selection of a mode: 20 level buttons whose lock markers (child 0 of each button's
// object) hide for the playable levels. An open level stores "Level" and loads the mode's mission
// scene behind the loading bar; a locked one opens the lock dialog. The three screens differ only
// in their mode's data and in where Back leads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/reflection_fwd.h"
#include "foundation/menu_screen.h"

namespace engine {
class Button;
class SceneObject;
class Slider;
}  // namespace engine

namespace frontend {

// What sets one mode's screen apart.
struct LevelSelectionMode {
  int32_t mode;               // "Mode"; -1 for the vehicle run, which has none
  const char* unlockCounter;  // "UnlockedLevel1".."3": levels 1..N are playable; null: all are
  const char* unlockMarker;   // written by the unlock button; null with no counter
  const char* missionScene;
};

class LevelSelection : public foundation::MenuScreen {
 public:
  std::vector<engine::Button*> levelButton;  // entry i is level i + 1
  engine::SceneObject* backButton = nullptr;
  engine::SceneObject* loading = nullptr;
  engine::Slider* loadingbar = nullptr;
  int32_t levelNum = 1;
  int32_t unlockLevelNum = 0;
  engine::SceneObject* lockDialog = nullptr;
  engine::SceneObject* lockDialogOkButton = nullptr;
  // This screen's own pair, and the pair Back opens (the armoury from mode 0, the mode selection
  // from modes 1 and 2); registered under each screen's own field names.
  engine::SceneObject* ownPanel = nullptr;
  engine::SceneObject* ownScript = nullptr;
  engine::SceneObject* backPanel = nullptr;
  engine::SceneObject* backScript = nullptr;

  explicit LevelSelection(const LevelSelectionMode& mode) : mode_(mode) {}
  LevelSelection(const LevelSelection&) = default;

  void OnEnable() override;

  void LoadLevel(const std::string& levelName);
  void Selectlevel();
  void NextButtonFunction();
  void OkButtonClick();
  void BackButton();
  void Unlocklevelbutton();

  engine::FrameRoutine Wait();
  engine::FrameRoutine WaitforBack();

  const LevelSelectionMode& modeData() const { return mode_; }

 private:
  bool locked() const { return unlockLevelNum < levelNum; }

  LevelSelectionMode mode_;
  bool loadStarted_ = false;  // one mission load, however often the buttons are pressed
};

class LevelSelection1 : public LevelSelection {
 public:
  static constexpr LevelSelectionMode kMode{0, "UnlockedLevel1", "unlockleveladd1", "GamePlay"};
  LevelSelection1() : LevelSelection(kMode) {}
};

class LevelSelection2 : public LevelSelection {
 public:
  static constexpr LevelSelectionMode kMode{1, "UnlockedLevel2", "unlockleveladd2", "GamePlay 1"};
  LevelSelection2() : LevelSelection(kMode) {}
};

class LevelSelection3 : public LevelSelection {
 public:
  static constexpr LevelSelectionMode kMode{2, "UnlockedLevel3", "unlockleveladd3", "GamePlay 2"};
  LevelSelection3() : LevelSelection(kMode) {}
};

// The courses of the timed vehicle run, opened by the garage's Next: every course is open, the
// choice goes to "Level" and "Game Play" loads; Back returns to the garage.
class RunLevelSelection : public LevelSelection {
 public:
  static constexpr LevelSelectionMode kMode{-1, nullptr, nullptr, "Game Play"};
  RunLevelSelection() : LevelSelection(kMode) {}
};

// A level text as the level buttons give it: a whole decimal number that fits in 32 bits, and
// nothing else around it. False for letters, an empty text or a number too large.
bool parseLevelNumber(const std::string& text, int32_t& out);

// The fields and handlers that scene files, buttons and the driver reach by name.
void reflect(engine::ClassBuilder<LevelSelection1>& c);
void reflect(engine::ClassBuilder<LevelSelection2>& c);
void reflect(engine::ClassBuilder<LevelSelection3>& c);
void reflect(engine::ClassBuilder<RunLevelSelection>& c);

}  // namespace frontend
