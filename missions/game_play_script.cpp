/*
 * Sets up a timed vehicle run and carries out its buttons and endings. Start picks the vehicle
 * from the stored "Vehicle" and placeVehicle moves it to the start point for the stored "Level";
 * Update then copies its position to this object. LevelComplete, TimeOver and a confirmed skip put
 * the outcome in the store before they load "Game Over". restart and Menu instead switch the
 * Loading overlay on and leave after a scaled wait, and that overlay is also the state behind
 * leaving().
 */
#include "missions/game_play_script.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/reflection.h"
#include "engine/ui.h"
#include "missions/run_ghost.h"

namespace missions {

GamePlayScript* GamePlayScript::instance = nullptr;

// The checks come before the cast because converting a float beyond the integer range is
// undefined. 59.9 gives 59, -0.5 gives 0 and 3e9 gives 2147483647; infinity counts as no number
// and gives 0, not the end of the range.
int32_t wholeSeconds(float seconds) {
  if (!std::isfinite(seconds)) return 0;
  // Compared as a double, which holds the integer limits exactly; a float would round 2147483647
  // up to 2147483648.
  const double t = std::trunc(static_cast<double>(seconds));
  if (t >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (t <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(t);
}

// A newer scene's script may have taken `instance` over in its Awake, so the pointer is cleared
// only while it still points here.
GamePlayScript::~GamePlayScript() {
  if (instance == this) instance = nullptr;
}

// Tells whether `ref` is set and logs a gap once per name, since insert() reports success only the
// first time. Callers also pass null on purpose, to report something that is not a reference, such
// as an empty list.
bool GamePlayScript::present(const void* ref, const char* name) {
  if (ref) return true;
  if (reportedMissing_.insert(name).second)
    engine().log().write("GamePlayScript on " + object().path() + " has no " + name +
                         "; what needs it is left out");
  return false;
}

void GamePlayScript::switchRef(engine::SceneObject* o, bool on, const char* name) {
  if (present(o, name)) o->setActive(on);
}

void GamePlayScript::Awake() {
  instance = this;
  switchRef(controllerButtonsPanel, true, "controllerButtonsPanel");
}

// Turns the 1-based stored number into an index: with three vehicles, 1..3 give 0..2, while 0 or 4
// is logged and gives 0.
int32_t GamePlayScript::vehicleIndex() {
  if (BicycleList.empty()) {
    present(nullptr, "vehicles in BicycleList");
    return -1;
  }
  const int32_t vehicle = store().getInt("Vehicle");
  // Without the lower bound a stored 0 would pass the size test and return -1, the value kept for
  // an empty list.
  if (vehicle >= 1 && static_cast<size_t>(vehicle) <= BicycleList.size()) return vehicle - 1;
  // No vehicle chosen yet (0) or a store from elsewhere: the first vehicle is always owned.
  engine().log().write("GamePlayScript: \"Vehicle\" " + std::to_string(vehicle) +
                       " is not one of " + std::to_string(BicycleList.size()) +
                       " vehicles; driving vehicle 1");
  return 0;
}

void GamePlayScript::Start() {
  const int32_t v = vehicleIndex();
  // An index in range can still lead to an empty entry; `chosen` is then null and the later steps
  // check for that.
  engine::SceneObject* chosen = v >= 0 ? BicycleList[static_cast<size_t>(v)] : nullptr;
  if (v >= 0 && !chosen)
    engine().log().write("GamePlayScript: BicycleList entry " + std::to_string(v) + " is none");
  target = chosen;
  engine().app().sleepTimeout = -1;  // never sleep while driving
  Loader = chosen;
  // Only the chosen vehicle is switched on; the others stay as the scene has them.
  if (Loader) Loader->setActive(true);
  // Child order decides the level. placeVehicle reads these groups by index, so it has to come
  // after this loop.
  if (present(loaderspawnobj, "loaderspawnobj"))
    for (engine::SceneObject* group : loaderspawnobj->children()) Spawnpoints.push_back(group);
  placeVehicle();
  if (present(timeRemaning, "timeRemaning"))
    timeRemaning->text = " " + std::to_string(wholeSeconds(mytime)) + " Sec";
  if (present(totalpoints, "totalpoints")) totalpoints->text = "/" + std::to_string(scoress);
}

// The start point is the first child of the level's spawn group: "Level" 3 uses Spawnpoints[2]. A
// level outside the list drives course 1, but the stored value is not changed.
void GamePlayScript::placeVehicle() {
  int32_t level = store().getInt("Level");
  if (Spawnpoints.empty()) {
    present(nullptr, "spawn groups under loaderspawnobj");
    return;
  }
  if (level < 1 || static_cast<size_t>(level) > Spawnpoints.size()) {
    engine().log().write("GamePlayScript: \"Level\" " + std::to_string(level) + " is not one of " +
                         std::to_string(Spawnpoints.size()) + " courses; driving level 1");
    level = 1;
  }
  const engine::SceneObject* group = Spawnpoints[static_cast<size_t>(level) - 1];
  const engine::SceneObject* start = group ? group->child(0) : nullptr;
  if (!start) {
    engine().log().write("GamePlayScript: spawn group " + std::to_string(level) +
                         " has no start point; the vehicle stays where the scene put it");
    return;
  }
  // Recorded before the vehicle check, so it is set even when there is no vehicle to move.
  levelPlayed = level;
  if (!Loader) return;
  Loader->transform.setPosition(start->transform.position());
  Loader->transform.setRotation(start->transform.rotation());
}

// There is no separate flag: the overlay being on is the answer. A scene without a Loading object
// therefore gets false, even during the wait.
bool GamePlayScript::leaving() const {
  return Loading && Loading->activeSelf();
}

void GamePlayScript::Update() {
  if (target) transform().setPosition(target->transform.position());
}

void GamePlayScript::playClickSound() {
  engine::AudioSource* source = object().getComponent<engine::AudioSource>();
  if (present(source, "AudioSource for the click")) source->PlayOneShot(click);
}

void GamePlayScript::LevelComplete() {
  // The ghost is reached through a static pointer and may belong to another scene, so it hears of
  // the finish only if it shares this one.
  if (RunGhost* ghost = RunGhost::instance; ghost && &ghost->scene() == &scene()) ghost->finished();
  store().setInt("Earning", kEarningFinished);
  store().setInt("Time", wholeSeconds(mytime));
  store().setString("GameOver", "LevelComplete");
  engine().loadScene("Game Over");
}

void GamePlayScript::TimeOver() {
  // The 0 has to be written, because the store may still hold the earning of an earlier run.
  store().setInt("Earning", 0);
  store().setInt("Time", 0);
  store().setString("GameOver", "TimeUp");
  engine().loadScene("Game Over");
}

void GamePlayScript::PauseButton() {
  playClickSound();
  time().timeScale = 0.f;
  switchRef(pauseMenu, true, "pauseMenu");
}

void GamePlayScript::resumeFunction() {
  switchRef(pauseMenu, false, "pauseMenu");
  time().timeScale = 1.f;
}

// Freezes the game while the player decides; either answer sets the scale back to 1.
void GamePlayScript::skipLevelButtonClick() {
  playClickSound();
  time().timeScale = 0.f;
}

void GamePlayScript::skipLevelyesButton() {
  time().timeScale = 1.f;
  store().setString("GameOver", "LevelSkipped");
  engine().loadScene("Game Over");
}

// resumeFunction also hides the pause menu, so a No closes that menu if it is still open.
void GamePlayScript::skipLevelNoButton() {
  time().timeScale = 1.f;
  resumeFunction();
}

// Only unfreezes the game. Hiding the dialog is left to OkObjectiveDialog, so the full effect
// takes both handlers.
void GamePlayScript::objectiveokbutton() {
  time().timeScale = 1.f;
}

void GamePlayScript::OkObjectiveDialog() {
  switchRef(ObjectiveDialog, false, "ObjectiveDialog");
}

// Starts from this object's position, which Update keeps at the vehicle's, and adds kResetLift: at
// height 2 the vehicle goes to 5. Its rotation is passed on unchanged.
void GamePlayScript::ResetCar1() {
  if (!present(target, "target (no vehicle)")) return;
  const glm::vec3 lifted = transform().position() + glm::vec3(0.f, kResetLift, 0.f);
  // Through the body when there is one, so that physics has it there at once.
  if (auto* body = target->getComponent<engine::RigidBody>())
    body->moveTo(lifted, target->transform.rotation());
  else
    target->transform.setPosition(lifted);
}

void GamePlayScript::restart() {
  playClickSound();
  // Wait counts scaled time, so at the pause menu's scale of 0 it would not end.
  time().timeScale = 1.f;
  switchRef(Loading, true, "Loading");
  StartRoutine(Wait());
}

void GamePlayScript::Menu() {
  playClickSound();
  time().timeScale = 1.f;
  const int32_t v = vehicleIndex();
  engine::SceneObject* vehicle = v >= 0 ? BicycleList[static_cast<size_t>(v)] : nullptr;
  // A kinematic body is no longer moved by forces, so the vehicle does not drive on behind the
  // overlay during the wait.
  if (auto* body = vehicle ? vehicle->getComponent<engine::RigidBody>() : nullptr)
    body->setKinematic(true);
  switchRef(Loading, true, "Loading");
  StartRoutine(menuWait());
}

engine::FrameRoutine GamePlayScript::Wait() {
  co_await engine::WaitSeconds{kLeaveAfterSeconds};
  engine().loadScene("Game Play");
}

engine::FrameRoutine GamePlayScript::menuWait() {
  co_await engine::WaitSeconds{kLeaveAfterSeconds};
  engine().loadScene("Main Menu");
}

// SettingTootgle has an empty body but is registered all the same, so a button bound to that name
// finds a handler.
void reflect(engine::ClassBuilder<GamePlayScript>& c) {
  c.field("BicycleList", &GamePlayScript::BicycleList)
      .field("Loader", &GamePlayScript::Loader)
      .field("target", &GamePlayScript::target)
      .field("loaderspawnobj", &GamePlayScript::loaderspawnobj)
      .field("Spawnpoints", &GamePlayScript::Spawnpoints)
      .field("mytime", &GamePlayScript::mytime)
      .field("timeRemaning", &GamePlayScript::timeRemaning)
      .field("scoress", &GamePlayScript::scoress)
      .field("totalpoints", &GamePlayScript::totalpoints)
      .field("pauseMenu", &GamePlayScript::pauseMenu)
      .field("Loading", &GamePlayScript::Loading)
      .field("ObjectiveDialog", &GamePlayScript::ObjectiveDialog)
      .field("controllerButtonsPanel", &GamePlayScript::controllerButtonsPanel)
      .field("click", &GamePlayScript::click)
      .field("levelPlayed", &GamePlayScript::levelPlayed)
      .handler("LevelComplete", &GamePlayScript::LevelComplete)
      .handler("TimeOver", &GamePlayScript::TimeOver)
      .handler("PauseButton", &GamePlayScript::PauseButton)
      .handler("resumeFunction", &GamePlayScript::resumeFunction)
      .handler("skipLevelButtonClick", &GamePlayScript::skipLevelButtonClick)
      .handler("skipLevelyesButton", &GamePlayScript::skipLevelyesButton)
      .handler("skipLevelNoButton", &GamePlayScript::skipLevelNoButton)
      .handler("objectiveokbutton", &GamePlayScript::objectiveokbutton)
      .handler("OkObjectiveDialog", &GamePlayScript::OkObjectiveDialog)
      .handler("ResetCar1", &GamePlayScript::ResetCar1)
      .handler("restart", &GamePlayScript::restart)
      .handler("Menu", &GamePlayScript::Menu)
      .handler("SettingTootgle", &GamePlayScript::SettingTootgle)
      .handler("playClickSound", &GamePlayScript::playClickSound);
}

}  // namespace missions
