#include "app/game.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <ostream>

#include "app/driver_text.h"
#include "app/game_registry.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/save_store.h"
#include "engine/scene_file.h"
#include "platform/assets.h"
#include "platform/data_dir.h"

namespace app {

std::optional<std::string> storePathFor(const GameOptions& options, std::string& why) {
  if (!options.store.empty()) return options.store;
  std::optional<std::string> dir = platform::userDataDir(why);
  if (!dir) return std::nullopt;
  return *dir + "/save.db";
}

int checkSceneFiles(const GameOptions& options, std::ostream& out, std::ostream& err) {
  registerGameTypes();
  engine::Engine engine;
  platform::SceneFiles scenes;
  std::string why;
  std::vector<std::string> problems;
  if (platform::openSceneFiles(options.scenesDir, scenes, why))
    problems = engine::registerSceneFiles(engine, scenes.catalogue, scenes.dir, scenes.read);
  else
    problems = {why};
  for (const std::string& p : problems) err << "fps-game: " << p << '\n';
  out << engine.sceneNames().size() << " scenes checked in " << scenes.dir << ": "
      << (problems.empty()       ? std::string("all good")
          : problems.size() == 1 ? std::string("1 problem")
                                 : std::to_string(problems.size()) + " problems")
      << '\n';
  return problems.empty() ? 0 : 1;
}

Game::Game(const GameOptions& options, const std::string& firstScene) {
  // The packaged scenes (or --scenes DIR), read through the platform's files like every asset;
  // the first scene's file parsed on a thread of its own meanwhile.
  platform::SceneFiles scenes;
  std::string why;
  const bool haveScenes = platform::openSceneFiles(options.scenesDir, scenes, why);
  std::shared_ptr<engine::SceneReadAhead> ahead;
  if (haveScenes && options.scenesDir.empty() && !firstScene.empty())
    ahead = engine::readSceneAhead(scenes.catalogue, scenes.dir, scenes.read, firstScene);

  registerGameTypes();
  engine_ = std::make_unique<engine::Engine>(
      std::make_unique<engine::FixedStepClock>(options.frameSeconds));
  physics_ = std::make_unique<engine::PhysicsSystem>(*engine_);
  engine_->addSystem(physics_.get());

  std::string noFolder;
  std::optional<std::string> path = storePathFor(options, noFolder);
  if (!path) {
    // Played without saving, and told: never a store in some folder the player did not expect.
    noFolder_ = "Progress will not be saved: there is no folder to save in (" + noFolder + ").";
    path = ":memory:";
  }
  storePath_ = *path;
  if (storePath_ == ":memory:")
    store_ = std::make_unique<engine::MemoryStore>();
  else
    store_ = engine::SqliteStore::open(storePath_, [this](const std::string& l) { storeLog(l); });
  engine_->setStore(store_.get());

  // Before any scene: its Awake may already draw random numbers.
  engine_->random().seed(options.seed);

  if (!haveScenes)
    refused_ = {why};
  else if (options.scenesDir.empty())
    // The game's own scenes are known by name from their catalogue and each file is read when its
    // scene is first loaded (a quick start); the tests and --check-scenes check them in full.
    refused_ = engine::registerSceneFilesLazily(*engine_, scenes.catalogue, scenes.dir, scenes.read,
                                                std::move(ahead));
  else
    // Someone else's folder: every file checked now, each refusal reported before play.
    refused_ = engine::registerSceneFiles(*engine_, scenes.catalogue, scenes.dir, scenes.read);
}

Game::~Game() {
  commit();
  // Physics first, while the engine it steps is still whole; the store last, since the engine's
  // scripts may still read it while their scene is torn down.
  engine_->removeSystem(physics_.get());
  physics_.reset();
  engine_.reset();
  store_.reset();
}

void Game::commit() {
  store_->commit();
}

std::string Game::notice() const {
  std::string store = store_->notice();
  if (noFolder_.empty()) return store;
  return store.empty() ? noFolder_ : noFolder_ + "; " + store;
}

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kFullTeardown = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
constexpr bool kFullTeardown = true;
#else
constexpr bool kFullTeardown = false;
#endif
#else
constexpr bool kFullTeardown = false;
#endif
}  // namespace

void Game::exitWithoutTeardown(int code, std::ostream& out, std::ostream& err) {
  if (kFullTeardown) return;
  // Closing the store is its last commit and hands the file back whole; nothing after it writes.
  store_.reset();
  out.flush();
  err.flush();
  std::fflush(nullptr);
  std::_Exit(code);
}

void Game::storeLog(const std::string& line) {
  if (engine_)
    engine_->log().write(line);
  else
    std::cerr << "fps-game: " << line << '\n';
}

std::optional<int> Game::loadStartScene(const std::string& name, std::ostream& err) {
  engine::Engine& e = *engine_;
  // The player hears of an unsaved or set-aside store before playing, not only in the log.
  if (std::string told = notice(); !told.empty()) err << "fps-game: " << told << '\n';
  if (!e.hasScene(name)) {
    std::vector<std::string> names = e.sceneNames();
    err << "fps-game: no scene named " << name
        << " (scenes: " << (names.empty() ? "none" : join(names, ", ")) << ")\n";
    return 2;
  }
  uint64_t generation = e.sceneGeneration();
  size_t logged = e.log().lines().size();
  e.loadScene(name);
  if (e.sceneGeneration() != generation) return std::nullopt;
  const auto& lines = e.log().lines();
  err << "fps-game: " << (lines.size() > logged ? lines.back() : "scene " + name + " not loaded")
      << '\n';
  return 1;
}

}  // namespace app
