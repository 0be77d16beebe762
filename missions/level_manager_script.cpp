#include "missions/level_manager_script.h"

#include <optional>
#include <set>
#include <string>

#include "engine/engine.h"
#include "engine/ui.h"
#include "fps/enemy_agent.h"
#include "fps/patrol_route.h"
#include "missions/enemy_spawn_script.h"

namespace missions {

namespace {

void setActive(engine::SceneObject* o, bool on) {
  if (o) o->setActive(on);
}

}  // namespace

LevelManagerScript* LevelManagerScript::instance = nullptr;

LevelManagerScript::~LevelManagerScript() {
  if (instance == this) instance = nullptr;
}

void LevelManagerScript::Awake() {
  instance = this;
}

// The mission set-up. Content that breaks the table's limits (a level without a row, too few
// spawn points or routes, no templates) is logged once and only the step that needs it is left
// out, so the rest of the mission still starts.
void LevelManagerScript::Start() {
  logMissingReferences();

  setActive(endAnimsImg, false);
  healChances = 0;
  if (engine::Button* b = healButton ? healButton->getComponent<engine::Button>() : nullptr)
    b->interactable = false;

  levelPrefs = store().getInt("Level");
  musicPrefs = store().getInt("Music");
  soundEffectsPrefs = store().getInt("SoundEffects");

  rIndx = engine().random().range(0, kSpawnPointCount);
  placePlayer();

  setActive(backgroundMusic, musicPrefs == 0);
  setActive(soundEffects, soundEffectsPrefs == 0);

  setActive(playerControlCanvas, true);
  setActive(playerButtonsControls, true);

  // A copy: the hooks of the objects switched on below must not be able to pull it away.
  std::optional<LevelsData> row;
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
    if (counter && &counter->scene() == &scene())
      counter->enemyCount = row->enemiesCount;
    else
      engine().log().write("LevelManagerScript on " + object().path() +
                           ": no EnemySpawnScript to count the enemies");
  }

  setActive(pausePanel, false);

  wayPoints = scene().findAll<fps::PatrolRoute>();

  if (row) placeEnemies(*row);

  if (levelPrefs == 1) healChances = 1;
}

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
    if (!r.object) missing += std::string(missing.empty() ? "" : ", ") + r.name;
  if (healButton && !healButton->getComponent<engine::Button>())
    missing += std::string(missing.empty() ? "" : ", ") + "a Button on healButton";
  if (!missing.empty())
    engine().log().write("LevelManagerScript on " + object().path() + " has no " + missing +
                         "; what needs them is left out");
}

void LevelManagerScript::placePlayer() {
  const std::string where = "LevelManagerScript on " + object().path();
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

void LevelManagerScript::placeEnemies(const LevelsData& row) {
  const std::string where = "LevelManagerScript on " + object().path();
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
      continue;
    }
    if (!original || !original->getComponent<fps::EnemyAgent>()) {
      if (reported.insert(t).second)
        engine().log().write(
            where + ": enemy template " + std::to_string(t) +
            (original ? " (" + original->path() + ") carries no EnemyAgent" : " is none") +
            "; no enemy is made from it");
      continue;
    }
    engine::SceneObject& copy =
        scene().instantiate(*original, start->transform.position(), start->transform.rotation());
    copy.getComponent<fps::EnemyAgent>()->patrolRoute = patrol;
  }
}

void LevelManagerScript::LevelFailed() {
  engine().log().write("LevelFailed");
  levelFailedCalled = true;
}

void LevelManagerScript::HideHeadShotText() {
  if (headShotText) headShotText->setActive(false);
}

}  // namespace missions
