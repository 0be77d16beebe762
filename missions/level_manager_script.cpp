/*
 * Sets up a shooting mission, watches it and hands it over to the results panel. Start takes the
 * row of `levels` for the stored "Level", loads the enemy counter from it and puts enemies on the
 * patrol routes. Update starts the finish once the counter, lowered elsewhere as enemies die, is
 * down to 0; LevelFailed is the other ending. Each ending waits in real time, then writes
 * "Earning" and "GameOver" and switches the panel on in a single step. A missing reference is
 * logged and its step left out.
 */
#include "missions/level_manager_script.h"

#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "engine/engine.h"
#include "engine/of_scene.h"
#include "engine/reflection.h"
#include "engine/ui.h"
#include "foundation/audio_script.h"
#include "foundation/loading_routine.h"
#include "fps/enemy_agent.h"
#include "fps/patrol_route.h"
#include "fps/player_controller.h"
#include "fps/weapon_set.h"
#include "missions/enemy_spawn_script.h"
#include "missions/mode_loads.h"
#include "missions/saturating_add.h"
#include "missions/sound_switches.h"

namespace missions {

namespace {

// Silent on null, unlike switchRef. Start uses it for references that logMissingReferences has
// already reported.
void setActive(engine::SceneObject* o, bool on) {
  if (o) o->setActive(on);
}

// `first` as the routine's first action, inside its first step; then `inner` step by step, with
// its waits.
engine::FrameRoutine afterFirst(std::function<void()> first, engine::FrameRoutine inner) {
  first();
  // Takes the handle over from `inner` and becomes its one owner. The destructor frees the
  // coroutine whether the loop finishes, throws, or the outer routine is destroyed during a wait.
  struct Owned {
    engine::FrameRoutine::Handle h;
    ~Owned() {
      if (h) h.destroy();
    }
  } owned{inner.release()};
  if (!owned.h) co_return;
  for (;;) {
    owned.h.resume();
    // Checked before done(), because a coroutine that threw also counts as done and its exception
    // would otherwise be lost.
    if (owned.h.promise().error) std::rethrow_exception(owned.h.promise().error);
    if (owned.h.done()) co_return;
    // Hands the inner routine's current wait on as this routine's own, so the engine waits as it
    // would for the inner one alone.
    co_await engine::detail::WaitAwaiter{owned.h.promise().wait};
  }
}

}  // namespace

LevelManagerScript* LevelManagerScript::instance = nullptr;

// Clears the pointer only while it is this controller's; one created later may already have
// replaced it in Awake.
LevelManagerScript::~LevelManagerScript() {
  if (instance == this) instance = nullptr;
}

void LevelManagerScript::Awake() {
  instance = this;
}

// The mission set-up. Content that breaks the table's limits (a level without a row, too few
// spawn points or routes, no templates) is logged once and only the step that needs it is left
// out, so the rest of the mission still starts; a level without a row then goes back to the menu
// in its first frame.
void LevelManagerScript::Start() {
  // Comes first, so that the gaps are marked as reported before the mission flow meets them.
  logMissingReferences();

  setActive(endAnimsImg, false);
  healChances = 0;
  if (engine::Button* b = healButton ? healButton->getComponent<engine::Button>() : nullptr)
    b->interactable = false;

  // The mission keeps this copy of the level for its whole run; Next goes back to the store for
  // the current value.
  levelPrefs = store().getInt("Level");
  musicPrefs = store().getInt("Music");
  soundEffectsPrefs = store().getInt("SoundEffects");

  // An index from 0 to kSpawnPointCount - 1. placePlayer makes sure the list is that long before
  // using it.
  rIndx = engine().random().range(0, kSpawnPointCount);
  placePlayer();

  applySoundSwitches(backgroundMusic, soundEffects, musicPrefs, soundEffectsPrefs);

  setActive(playerControlCanvas, true);
  setActive(playerButtonsControls, true);

  // A copy: the hooks of the objects switched on below must not be able to pull it away.
  std::optional<LevelsData> row;
  // Levels count from 1, so level 1 reads levels[0]. The lower bound also keeps a stored 0 from
  // wrapping round to a huge index in the subtraction.
  if (levelPrefs >= 1 && static_cast<size_t>(levelPrefs) <= levels.size())
    row = levels[static_cast<size_t>(levelPrefs) - 1];
  else
    engine().log().write("LevelManagerScript on " + object().path() + ": \"Level\" " +
                         std::to_string(levelPrefs) + " has no row in its " +
                         std::to_string(levels.size()) +
                         " levels; the enemy counter is kept and no enemies are made");

  if (row) {
    // Only this scene's counter; a replaced scene's may not be freed yet.
    EnemySpawnScript* counter = EnemySpawnScript::instance;
    // The counter gets enemiesCount, while placeEnemies goes by totalNoOfEnemies. They are
    // separate numbers, and the mission ends on the first: with 8 to count and 10 made, it is won
    // after 8 deaths.
    if (counter && &counter->scene() == &scene())
      counter->enemyCount = row->enemiesCount;
    else
      engine().log().write("LevelManagerScript on " + object().path() +
                           ": no EnemySpawnScript to count the enemies");
  }

  setActive(pausePanel, false);

  // Must be filled before placeEnemies, which gives enemy j the route wayPoints[j].
  wayPoints = scene().findAll<fps::PatrolRoute>();

  if (row) placeEnemies(*row);

  // Overrides the 0 set above, so the first level begins with one chance and its heal button comes
  // on without a kit.
  if (levelPrefs == 1) healChances = 1;
  // The row is a local copy, so this flag is what tells Update later whether there is a mission to
  // finish.
  hasRow_ = row.has_value();
}

// Joins the names into one line, such as "has no fpsPlayer, pausePanel", in place of a line for
// each.
void LevelManagerScript::logMissingReferences() {
  struct Ref {
    const char* name;
    const engine::SceneObject* object;
  };
  const Ref refs[] = {{"fpsPlayer", fpsPlayer},
                      {"backgroundMusic", backgroundMusic},
                      {"soundEffects", soundEffects},
                      {"playerControlCanvas", playerControlCanvas},
                      {"playerButtonsControls", playerButtonsControls},
                      {"pausePanel", pausePanel},
                      {"endAnimsImg", endAnimsImg},
                      {"healButton", healButton}};
  std::string missing;
  for (const Ref& r : refs)
    if (!r.object) {
      missing += std::string(missing.empty() ? "" : ", ") + r.name;
      refs_.markReported(r.name);  // the flow does not report them again
    }
  // Looked at only when healButton is set; an empty healButton is already in the list.
  if (healButton && !healButton->getComponent<engine::Button>())
    missing += std::string(missing.empty() ? "" : ", ") + "a Button on healButton";
  if (!missing.empty())
    engine().log().write("LevelManagerScript on " + object().path() + " has no " + missing +
                         "; what needs them is left out");
}

void LevelManagerScript::placePlayer() {
  const std::string where = "LevelManagerScript on " + object().path();
  // A short list is refused as a whole, even if rIndx would fall inside it.
  if (spawnPoints.size() < static_cast<size_t>(kSpawnPointCount)) {
    engine().log().write(where + ": " + std::to_string(spawnPoints.size()) + " spawn points, " +
                         std::to_string(kSpawnPointCount) +
                         " needed; the player stays where the scene put it");
    return;
  }
  const engine::SceneObject* point = spawnPoints[static_cast<size_t>(rIndx)];
  if (!point) {
    engine().log().write(where + ": spawn point " + std::to_string(rIndx) +
                         " is none; the player stays where the scene put it");
    return;
  }
  if (!fpsPlayer) return;  // already logged with the other references
  fpsPlayer->transform.setPosition(point->transform.position());
  fpsPlayer->transform.setRotation(point->transform.rotation());
}

// Makes at most one enemy per patrol route, each from a template drawn at random, so templates can
// repeat. With 10 wanted and 7 routes, enemies 0 to 6 are made and the loop ends at j = 7 with one
// log line.
void LevelManagerScript::placeEnemies(const LevelsData& row) {
  const std::string where = "LevelManagerScript on " + object().path();
  // The draw below needs at least one template to index. A row that wants no enemies passes,
  // because its loop does not run.
  if (row.totalNoOfEnemies > 0 && instantiateEnemies.empty()) {
    engine().log().write(where + ": no enemy templates in instantiateEnemies; no enemies are made");
    return;
  }
  std::set<int32_t> reported;  // one line per broken template
  for (int32_t j = 0; j < row.totalNoOfEnemies; ++j) {
    const size_t route = static_cast<size_t>(j);
    if (route >= wayPoints.size()) {
      engine().log().write(where + ": level " + std::to_string(levelPrefs) + " wants " +
                           std::to_string(row.totalNoOfEnemies) + " enemies but the scene has " +
                           std::to_string(wayPoints.size()) +
                           " patrol routes; only that many are made");
      return;
    }
    const int32_t t = engine().random().range(0, static_cast<int32_t>(instantiateEnemies.size()));
    fps::PatrolRoute* patrol = wayPoints[route];
    const engine::SceneObject* start = patrol->startPoint();
    const engine::SceneObject* original = instantiateEnemies[static_cast<size_t>(t)];
    if (!start) {
      engine().log().write(where + ": patrol route " + patrol->object().path() +
                           " has no start point; enemy " + std::to_string(j) + " is not made");
      // Only this enemy is lost; the next one goes on with its own route.
      continue;
    }
    if (!original || !original->getComponent<fps::EnemyAgent>()) {
      // insert() succeeds once per index: if template 2 is broken and drawn four times, four
      // enemies are left out but one line is logged. No other template is drawn in its place.
      if (reported.insert(t).second)
        engine().log().write(
            where + ": enemy template " + std::to_string(t) +
            (original ? " (" + original->path() + ") carries no EnemyAgent" : " is none") +
            "; no enemy is made from it");
      continue;
    }
    engine::SceneObject& copy =
        scene().instantiate(*original, start->transform.position(), start->transform.rotation());
    // Used without a null test because the original was checked for an EnemyAgent above.
    copy.getComponent<fps::EnemyAgent>()->patrolRoute = patrol;
  }
}

// --- the mission flow --------------------------------------------------------------------------

bool LevelManagerScript::present(const void* ref, const char* name) {
  return refs_.present(*this, ref, name);
}

void LevelManagerScript::switchRef(engine::SceneObject* o, bool on, const char* name) {
  refs_.switchRef(*this, o, on, name);
}

void LevelManagerScript::clickSound() {
  if (foundation::AudioScript* board = refs_.soundBoard(*this)) board->PlayClickSound();
}

void LevelManagerScript::Update() {
  if (present(healChanceText, "healChanceText")) healChanceText->text = std::to_string(healChances);

  // A level without a row is no mission: it must not finish (and pay) with its untouched
  // counter, so the player goes back to the menu instead.
  EnemySpawnScript* counter = engine::ofScene<EnemySpawnScript>(scene());
  if (!hasRow_) {
    // This branch is taken again in the frames until the scene changes; leaving_ makes the way out
    // start once.
    if (!leaving_) leaveWithoutRow();
  } else if (!counter) {
    present(nullptr, "enemy counter (EnemySpawnScript)");
  } else if (counter->enemyCount <= 0 && !levelcomplete) {
    slowMotionFinish();
  }

  // Brought into line here because addHealChance and HealPlayer change the chances without
  // touching the button.
  if (present(healButton, "healButton"))
    if (engine::Button* b = healButton->getComponent<engine::Button>())
      b->interactable = healChances >= kHealChancesForButton;

  // The hint belongs to level 1 and appears once the player is down to kHintHitPoints. HealPlayer
  // ends it by setting isHandpointer.
  if (levelPrefs == 1 && !isHandpointer) {
    fps::PlayerController* player = engine::ofScene<fps::PlayerController>(scene());
    if (!player)
      present(nullptr, "player (PlayerController)");
    else if (player->hitPoints <= kHintHitPoints)
      switchRef(handpointer, true, "handpointer");
  }
}

// Leaves without writing the result keys or switching the results panel on, which is why nothing
// is paid.
void LevelManagerScript::leaveWithoutRow() {
  leaving_ = true;
  engine().log().write("LevelManagerScript on " + object().path() + ": level " +
                       std::to_string(levelPrefs) + " has no row in its " +
                       std::to_string(levels.size()) +
                       " levels; nothing is played or paid, back to the main menu");
  switchRef(playerControlCanvas, false, "playerControlCanvas");
  switchRef(loading, true, "loading");
  StartRoutine(WaitMainMenu());
}

// Kits taken by use and kits taken by touch both arrive here, so this is the one place where a kit
// adds a chance.
void LevelManagerScript::addHealChance() {
  healChances = saturatingAdd(healChances, 1);
}

// The mission is over: nothing is left to pause, and a resume would unfreeze the game behind the
// results.
void LevelManagerScript::endPause() {
  switchRef(pauseBtn, false, "pauseBtn");
  switchRef(pausePanel, false, "pausePanel");
}

// First half of a won mission: the slowed, wide view. WaitLevelComplete does the second half, and
// since it counts real seconds, the slow motion does not stretch it.
void LevelManagerScript::slowMotionFinish() {
  if (present(playerCamera, "playerCamera")) playerCamera->fieldOfView = kFinishFieldOfView;
  time().timeScale = kFinishTimeScale;
  switchRef(playerControlCanvas, false, "playerControlCanvas");
  // The wide view shows the fight, not the gun floating in the middle of it.
  if (fps::PlayerController* player = engine::ofScene<fps::PlayerController>(scene()))
    if (fps::WeaponSet* set = player->weaponSet()) set->hideViewModels(true);
  switchRef(endAnimsImg, true, "endAnimsImg");
  // The counter stays at or below 0 during the wait, so without this flag Update would begin the
  // finish again in the next frame.
  levelcomplete = true;
  StartRoutine(WaitLevelComplete());
}

engine::FrameRoutine LevelManagerScript::WaitLevelComplete() {
  co_await engine::WaitRealSeconds{kCompleteAfterSeconds};
  // One step: the results panel starts after it, so it reads both keys as written here.
  endPause();
  // Repeated from slowMotionFinish, because a ResumeButton press during the wait switches the
  // controls back on.
  switchRef(playerControlCanvas, false, "playerControlCanvas");
  // Keep co_await out of the lines from here to the last write: the panel could then start in
  // between and settle with an old "GameOver".
  store().setInt("Earning", kEarningComplete);
  switchRef(levelCompleteDialogue, true, "levelCompleteDialogue");
  switchRef(gameOverScript, true, "gameOverScript");
  time().timeScale = 0.f;
  store().setString("GameOver", "LevelComplete");
}

// Runs on every call, also once the finish has begun: whichever step comes last writes the
// handshake.
void LevelManagerScript::LevelFailed() {
  levelFailedCalled = true;
  switchRef(playerControlCanvas, false, "playerControlCanvas");
  switchRef(endAnimsImg, true, "endAnimsImg");
  // The game runs on at its current speed during this wait; the freeze comes only in
  // WaitLevelFailed.
  StartRoutine(WaitLevelFailed());
  engine().log().write("LevelFailed");
}

engine::FrameRoutine LevelManagerScript::WaitLevelFailed() {
  co_await engine::WaitRealSeconds{kFailedAfterSeconds};
  endPause();
  // Written even though nothing was earned: the panel pays whatever the key holds, which could be
  // an earlier mission's earning.
  store().setInt("Earning", 0);
  switchRef(levelFailedDialogue, true, "levelFailedDialogue");
  switchRef(gameOverScript, true, "gameOverScript");
  time().timeScale = 0.f;
  store().setString("GameOver", "LevelFailed");
}

// Heals only strictly between kHealAbove and kHealBelow; at either bound the press does nothing
// and costs no chance. The level 1 hint goes away before that test, so a press that heals nothing
// ends it too.
void LevelManagerScript::HealPlayer() {
  switchRef(handpointer, false, "handpointer");
  isHandpointer = true;
  fps::PlayerController* player = engine::ofScene<fps::PlayerController>(scene());
  if (!player) {
    present(nullptr, "player (PlayerController)");
    return;
  }
  // Written as the range that heals, so that a hit-point value that is no number heals nothing.
  if (!(player->hitPoints > kHealAbove && player->hitPoints < kHealBelow)) return;
  if (foundation::AudioScript* board = engine::ofScene<foundation::AudioScript>(scene()))
    board->PlayHealPlayerSound();
  else
    present(nullptr, "sound board (AudioScript)");
  // Reached only when the range test passed, so a chance is spent only along with a heal.
  player->heal(kHealAmount);
  // The button is off below one chance, but the handler can still be called by name.
  if (healChances > std::numeric_limits<int32_t>::min()) --healChances;
}

void LevelManagerScript::PauseButton() {
  time().timeScale = 0.f;
  clickSound();
  switchRef(pausePanel, true, "pausePanel");
}

// Sets the scale to 1, not to the value it had before the pause.
void LevelManagerScript::ResumeButton() {
  clickSound();
  switchRef(pausePanel, false, "pausePanel");
  switchRef(playerControlCanvas, true, "playerControlCanvas");
  time().timeScale = 1.f;
}

void LevelManagerScript::HelpOKButton() {
  clickSound();
  switchRef(HelpDialogue, false, "HelpDialogue");
}

// "Level" is not touched, so the mode loads with the same level again.
void LevelManagerScript::RestartBtn() {
  clickSound();
  switchRef(playerControlCanvas, false, "playerControlCanvas");
  switchRef(loading, true, "loading");
  startModeLoad(*this, store().getInt("Mode"));
  switchRef(pausePanel, false, "pausePanel");
  time().timeScale = 1.f;
}

// Does not unfreeze the game here; the routine started at the end does it in its first step.
void LevelManagerScript::Menu() {
  clickSound();
  switchRef(pausePanel, false, "pausePanel");
  switchRef(playerControlCanvas, false, "playerControlCanvas");
  switchRef(loading, true, "loading");
  StartRoutine(WaitMainMenu());
}

// Leaves the time scale as it is: the results panel's own Next is the one that resets it.
void LevelManagerScript::Next() {
  const int32_t mode = store().getInt("Mode");
  // Modes 0 to 2 are the playable ones. Another value leaves "Level" unchanged and shows no
  // overlay.
  if (mode < 0 || mode > 2) {
    startModeLoad(*this, mode);  // logs it
    return;
  }
  const int32_t level = store().getInt("Level");
  if (level >= kLastLevel) return;
  switchRef(loading, true, "loading");
  // Must be in the store before the load, since the next scene's Start reads it. From 19 it
  // becomes 20; from kLastLevel on, the return above is taken.
  store().setInt("Level", level + 1);
  startModeLoad(*this, mode);
}

// The closing wait is in scaled time, so the routine itself unfreezes the game first.
engine::FrameRoutine LevelManagerScript::WaitMainMenu() {
  // The lambda runs after this function has returned. Capturing `t` by reference still works,
  // because `t` refers to the engine's time object and not to a local one.
  engine::Time& t = time();
  return afterFirst([&t] { t.timeScale = 1.f; },
                    foundation::LoadingRoutine(engine(), "MainMenu", &loadingbar,
                                               foundation::LoadingVariant::ClosingWait));
}

// Called for ragdoll deaths whether or not a head shot showed the label, so a missing label is
// passed over without a log line.
void LevelManagerScript::HideHeadShotText() {
  if (headShotText) headShotText->setActive(false);
}

// Start overwrites levelPrefs, musicPrefs, soundEffectsPrefs, rIndx, wayPoints and healChances, so
// values that a scene file gives these fields do not last past the set-up.
void reflect(engine::ClassBuilder<LevelManagerScript>& c) {
  c.field("levels", &LevelManagerScript::levels)
      .field("levelPrefs", &LevelManagerScript::levelPrefs)
      .field("musicPrefs", &LevelManagerScript::musicPrefs)
      .field("soundEffectsPrefs", &LevelManagerScript::soundEffectsPrefs)
      .field("spawnPoints", &LevelManagerScript::spawnPoints)
      .field("rIndx", &LevelManagerScript::rIndx)
      .field("fpsPlayer", &LevelManagerScript::fpsPlayer)
      .field("instantiateEnemies", &LevelManagerScript::instantiateEnemies)
      .field("wayPoints", &LevelManagerScript::wayPoints)
      .field("backgroundMusic", &LevelManagerScript::backgroundMusic)
      .field("soundEffects", &LevelManagerScript::soundEffects)
      .field("playerControlCanvas", &LevelManagerScript::playerControlCanvas)
      .field("playerButtonsControls", &LevelManagerScript::playerButtonsControls)
      .field("pausePanel", &LevelManagerScript::pausePanel)
      .field("endAnimsImg", &LevelManagerScript::endAnimsImg)
      .field("healButton", &LevelManagerScript::healButton)
      .field("healChances", &LevelManagerScript::healChances)
      .field("headShotText", &LevelManagerScript::headShotText)
      .field("painFade", &LevelManagerScript::painFade)
      .field("healChanceText", &LevelManagerScript::healChanceText)
      .field("handpointer", &LevelManagerScript::handpointer)
      .field("isHandpointer", &LevelManagerScript::isHandpointer)
      .field("levelcomplete", &LevelManagerScript::levelcomplete)
      .field("playerCamera", &LevelManagerScript::playerCamera)
      .field("HelpDialogue", &LevelManagerScript::HelpDialogue)
      .field("levelCompleteDialogue", &LevelManagerScript::levelCompleteDialogue)
      .field("levelFailedDialogue", &LevelManagerScript::levelFailedDialogue)
      .field("gameOverScript", &LevelManagerScript::gameOverScript)
      .field("loading", &LevelManagerScript::loading)
      .field("loadingbar", &LevelManagerScript::loadingbar)
      .field("pauseBtn", &LevelManagerScript::pauseBtn)
      .handler("LevelFailed", &LevelManagerScript::LevelFailed)
      .handler("HideHeadShotText", &LevelManagerScript::HideHeadShotText)
      .handler("HealPlayer", &LevelManagerScript::HealPlayer)
      .handler("PauseButton", &LevelManagerScript::PauseButton)
      .handler("ResumeButton", &LevelManagerScript::ResumeButton)
      .handler("HelpOKButton", &LevelManagerScript::HelpOKButton)
      .handler("RestartBtn", &LevelManagerScript::RestartBtn)
      .handler("Menu", &LevelManagerScript::Menu)
      .handler("Next", &LevelManagerScript::Next);
}

}  // namespace missions
