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
#include "platform/data_dir.h"

namespace app {

namespace {

std::string scenesDirOf(const GameOptions& options) {
  return options.scenesDir.empty() ? std::string(FPS_SCENES_DIR) : options.scenesDir;
}

}  // namespace

const std::vector<SceneFileEntry>& gameSceneIndex() {
  static const std::vector<SceneFileEntry> index = {
      {"Splash", "splash.json"},           {"MainMenu", "main_menu.json"},
      {"GamePlay", "game_play.json"},      {"GamePlay 1", "game_play_1.json"},
      {"GamePlay 2", "game_play_2.json"},  {"Tutorial", "tutorial.json"},
      {"Game Play", "game_play_run.json"}, {"Game Over", "game_over_run.json"},
      {"Main Menu", "main_menu_run.json"},
  };
  return index;
}

int checkSceneFiles(const GameOptions& options, std::ostream& out, std::ostream& err) {
  registerGameTypes();
  engine::Engine engine;
  const std::string dir = scenesDirOf(options);
  std::vector<std::string> problems = engine::registerSceneFiles(engine, dir);
  std::vector<std::string> names = engine.sceneNames();
  if (options.scenesDir.empty()) {
    // The game's own folder is started from its index: the two must name the same scenes.
    std::map<std::string, bool> indexed;
    for (const SceneFileEntry& e : gameSceneIndex()) {
      indexed[e.scene] = true;
      if (!engine.hasScene(e.scene))
        problems.push_back(dir + "/" + e.file + ": scene \"" + e.scene +
                           "\" of the game's scene index is not a good file of the folder");
    }
    for (const std::string& n : names)
      if (!indexed.count(n))
        problems.push_back("scene \"" + n + "\" of " + dir +
                           " is not in the game's scene index (app/game.cpp), so the game never "
                           "loads it");
  }
  for (const std::string& p : problems) err << "fps-game: " << p << '\n';
  out << names.size() << " scenes checked in " << dir << ": "
      << (problems.empty()       ? std::string("all good")
          : problems.size() == 1 ? std::string("1 problem")
                                 : std::to_string(problems.size()) + " problems")
      << '\n';
  return problems.empty() ? 0 : 1;
}

std::string storePathFor(const GameOptions& options) {
  return options.store.empty() ? platform::userDataDir() + "/save.db" : options.store;
}

Game::Game(const GameOptions& options) {
  registerGameTypes();
  engine_ = std::make_unique<engine::Engine>(
      std::make_unique<engine::FixedStepClock>(options.frameSeconds));
  physics_ = std::make_unique<engine::PhysicsSystem>(*engine_);
  engine_->addSystem(physics_.get());

  storePath_ = storePathFor(options);
  if (storePath_ == ":memory:")
    store_ = std::make_unique<engine::MemoryStore>();
  else
    store_ = engine::SqliteStore::open(storePath_, [this](const std::string& l) { storeLog(l); });
  engine_->setStore(store_.get());

  // Before any scene: its Awake may already draw random numbers.
  engine_->random().seed(options.seed);

  if (options.scenesDir.empty()) {
    // The game's own scenes are known by name and read when first loaded (a quick start); the
    // whole folder is checked by the tests and by --check-scenes.
    const std::string dir = scenesDirOf(options);
    for (const SceneFileEntry& e : gameSceneIndex())
      engine::registerSceneFile(*engine_, e.scene, dir + "/" + e.file);
  } else {
    // Someone else's folder: every file checked now, each refusal reported before play.
    refused_ = engine::registerSceneFiles(*engine_, options.scenesDir);
  }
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
  if (std::string notice = store_->notice(); !notice.empty()) err << "fps-game: " << notice << '\n';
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
