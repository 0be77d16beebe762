/*
 * Runs the lesson through stored values, the time scale and scene objects switched on and off.
 * Start() settles the store and arms the enemy counter; Update() polls that counter and calls
 * finish() once, which slows time and starts WaitLevelComplete() to write the result and freeze
 * the game behind the dialog. The buttons set the time scale themselves, and those that leave put
 * it back to 1 before loading begins. An earning written by one run reaches the cash in a later
 * Start(), with kUnpaidKey carrying the debt between them.
 */
#include "missions/tutorial_game_script.h"

#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "engine/of_scene.h"
#include "engine/reflection.h"
#include "engine/ui.h"
#include "foundation/audio_script.h"
#include "foundation/loading_routine.h"
#include "foundation/player_settings.h"
#include "fps/player_controller.h"
#include "fps/weapon_set.h"
#include "missions/enemy_spawn_script.h"
#include "missions/saturating_add.h"
#include "missions/sound_switches.h"

namespace missions {

TutorialGameScript* TutorialGameScript::instance = nullptr;

// If a newer controller has already run Awake(), the pointer names that one, and clearing it
// without the check would lose it.
TutorialGameScript::~TutorialGameScript() {
  if (instance == this) instance = nullptr;
}

void TutorialGameScript::Awake() {
  instance = this;
}

void TutorialGameScript::Start() {
  // Entering the scene withdraws an earlier completion: the flag stays 0 until Next() writes 1, so
  // leaving by another button leaves the tutorial undone.
  store().setInt("Tutorial", 0);
  payUnpaidEarning();
  showEarning(store().getInt("Earning"));
  musicPrefs = store().getInt("Music");
  soundEffectsPrefs = store().getInt("SoundEffects");
  switchRef(endAnimsImg, false, "endAnimsImg");
  // Update() takes a count of 0 or less as the win, so a counter left at 0 here would finish the
  // lesson before a shot is fired.
  if (EnemySpawnScript* counter = engine::ofScene<EnemySpawnScript>(scene()))
    counter->enemyCount = 1;
  else
    present(nullptr, "enemy counter (EnemySpawnScript)");
  switchRef(tutorialPlayerControls, true, "tutorialPlayerControls");
  switchRef(playButton, false, "playButton");
  switchRef(pausePanel, false, "pausePanel");
  applySoundSwitches(backgroundMusic, soundEffects, musicPrefs, soundEffectsPrefs);
}

// Pays what the last completed tutorial earned, once. Crediting "Earning" itself at every start
// would pay a mission's earning again, already paid by its results panel, each time the tutorial
// is entered: cash from nothing.
void TutorialGameScript::payUnpaidEarning() {
  // With 200 in cash and 150 unpaid, the total becomes 350 and the key 0; the next start then adds
  // 0 and the total stays 350.
  const int32_t unpaid = store().getInt(kUnpaidKey);
  // The sum stops at the int32_t limit instead of wrapping to a negative number, and a sum such as
  // -50 is stored as 0.
  totalEarning = std::max(saturatingAdd(foundation::cashBalance(store()), unpaid), 0);
  store().setInt("TotalEarning", totalEarning);
  if (unpaid != 0) store().setInt(kUnpaidKey, 0);
}

void TutorialGameScript::showEarning(int32_t earning) {
  // The label is looked up only on an object that exists, and the && below stops at a missing
  // object, so one gap is not reported as two.
  engine::Label* label = earningTxt ? earningTxt->getComponent<engine::Label>() : nullptr;
  if (present(earningTxt, "earningTxt") && present(label, "a Label on earningTxt"))
    label->text = " $ " + std::to_string(earning);
}

void TutorialGameScript::Update() {
  // finish() sets this flag, so the win is handled once even though the count stays at 0 on the
  // following frames.
  if (levelcomplete) return;
  EnemySpawnScript* counter = engine::ofScene<EnemySpawnScript>(scene());
  if (!counter) {
    present(nullptr, "enemy counter (EnemySpawnScript)");
    return;
  }
  // Comparing with <= rather than == still ends the lesson if the count drops below 0 between two
  // frames.
  if (counter->enemyCount <= 0) finish();
}

void TutorialGameScript::finish() {
  levelcomplete = true;
  if (present(playerCamera, "playerCamera")) playerCamera->fieldOfView = kFinishFieldOfView;
  time().timeScale = kFinishTimeScale;
  switchRef(playerControlCanvas, false, "playerControlCanvas");
  switchRef(joystickImg1, false, "joystickImg1");
  // The wide view shows the fight, not the gun floating in the middle of it.
  if (fps::PlayerController* player = engine::ofScene<fps::PlayerController>(scene()))
    if (fps::WeaponSet* set = player->weaponSet()) set->hideViewModels(true);
  switchRef(endAnimsImg, true, "endAnimsImg");
  // The routine goes on over later frames, so finish() returns at once and the slow motion plays
  // while it waits.
  StartRoutine(WaitLevelComplete());
}

engine::FrameRoutine TutorialGameScript::WaitLevelComplete() {
  // At a time scale of 0.3 these 1.5 real seconds show only 0.45 seconds of game time; a wait in
  // scaled time would last 5 real seconds.
  co_await engine::WaitRealSeconds{kCompleteAfterSeconds};
  switchRef(playerControlCanvas, false, "playerControlCanvas");
  switchRef(levelCompleteClip, true, "levelCompleteClip");
  store().setInt("Earning", kEarning);
  // This is a debt, not a payment: TotalEarning is untouched here, and payUnpaidEarning() adds the
  // amount and clears the key when the tutorial next starts.
  store().setInt(kUnpaidKey, kEarning);
  // The dialog shows what this run earned, not what was stored when the scene started.
  showEarning(kEarning);
  switchRef(levelCompleteDialogue, true, "levelCompleteDialogue");
  // The world stands still behind the dialog from here on, so each button that leaves it must set
  // the scale back to 1.
  time().timeScale = 0.f;
  store().setString("GameOver", "LevelComplete");
}

void TutorialGameScript::clickSound() {
  // Without a sound board the click is silent and the button still does its work.
  if (foundation::AudioScript* board = refs_.soundBoard(*this)) board->PlayClickSound();
}

void TutorialGameScript::PauseButton() {
  time().timeScale = 0.f;
  clickSound();
  switchRef(pausePanel, true, "pausePanel");
}

void TutorialGameScript::ResumeButton() {
  time().timeScale = 1.f;
  clickSound();
  switchRef(pausePanel, false, "pausePanel");
}

// Leaves at once by loading the scene directly, with no loading screen or progress bar, unlike
// mainMenu().
void TutorialGameScript::MenuforPause() {
  time().timeScale = 1.f;
  clickSound();
  switchRef(pausePanel, false, "pausePanel");
  switchRef(tutorialPlayerControls, false, "tutorialPlayerControls");
  engine().loadScene("MainMenu");
}

void TutorialGameScript::mainMenu() {
  time().timeScale = 1.f;  // the closing wait is in scaled time
  clickSound();
  switchRef(pausePanel, false, "pausePanel");
  switchRef(tutorialPlayerControls, false, "tutorialPlayerControls");
  switchRef(loading, true, "loading");
  StartRoutine(WaitMainMenu());
}

void TutorialGameScript::Restart() {
  time().timeScale = 1.f;
  clickSound();
  switchRef(pausePanel, false, "pausePanel");
  switchRef(loading, true, "loading");
  switchRef(tutorialPlayerControls, false, "tutorialPlayerControls");
  StartRoutine(WaitRestart());
}

void TutorialGameScript::Next() {
  time().timeScale = 1.f;
  clickSound();
  switchRef(loading, true, "loading");
  // Written before the loading routine starts, so the flag is already in the store when the menu
  // scene comes up.
  store().setInt("Tutorial", 1);
  StartRoutine(WaitforNext());
}

// Not a coroutine itself: it hands back the loading routine for StartRoutine() to run. The address
// of the loadingbar field is passed, not the slider, so it is valid only while this script exists.
engine::FrameRoutine TutorialGameScript::WaitMainMenu() {
  return foundation::LoadingRoutine(engine(), "MainMenu", &loadingbar,
                                    foundation::LoadingVariant::ClosingWait);
}

engine::FrameRoutine TutorialGameScript::WaitRestart() {
  return foundation::LoadingRoutine(engine(), "Tutorial", &loadingbar,
                                    foundation::LoadingVariant::Plain);
}

engine::FrameRoutine TutorialGameScript::WaitforNext() {
  return foundation::LoadingRoutine(engine(), "MainMenu", &loadingbar,
                                    foundation::LoadingVariant::Plain);
}

// The strings are separate from the C++ names: a member can be renamed freely, but a changed
// string no longer matches the scenes and buttons that use it.
void reflect(engine::ClassBuilder<TutorialGameScript>& c) {
  c.field("tutorialPlayerControls", &TutorialGameScript::tutorialPlayerControls)
      .field("playButton", &TutorialGameScript::playButton)
      .field("joystickImg1", &TutorialGameScript::joystickImg1)
      .field("trackpadImg2", &TutorialGameScript::trackpadImg2)
      .field("follwSignImg", &TutorialGameScript::follwSignImg)
      .field("joystickObj", &TutorialGameScript::joystickObj)
      .field("levelCompleteDialogue", &TutorialGameScript::levelCompleteDialogue)
      .field("endAnimsImg", &TutorialGameScript::endAnimsImg)
      .field("playerControlCanvas", &TutorialGameScript::playerControlCanvas)
      .field("playerCamera", &TutorialGameScript::playerCamera)
      .field("pausePanel", &TutorialGameScript::pausePanel)
      .field("loadingbar", &TutorialGameScript::loadingbar)
      .field("loading", &TutorialGameScript::loading)
      .field("earningTxt", &TutorialGameScript::earningTxt)
      .field("levelCompleteClip", &TutorialGameScript::levelCompleteClip)
      .field("backgroundMusic", &TutorialGameScript::backgroundMusic)
      .field("soundEffects", &TutorialGameScript::soundEffects)
      .field("totalEarning", &TutorialGameScript::totalEarning)
      .field("musicPrefs", &TutorialGameScript::musicPrefs)
      .field("soundEffectsPrefs", &TutorialGameScript::soundEffectsPrefs)
      .field("levelcomplete", &TutorialGameScript::levelcomplete)
      .handler("PauseButton", &TutorialGameScript::PauseButton)
      .handler("ResumeButton", &TutorialGameScript::ResumeButton)
      .handler("MenuforPause", &TutorialGameScript::MenuforPause)
      .handler("mainMenu", &TutorialGameScript::mainMenu)
      .handler("Restart", &TutorialGameScript::Restart)
      .handler("Next", &TutorialGameScript::Next);
}

}  // namespace missions
