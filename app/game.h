// The whole game without a window: the engine on a fixed-step clock with null back-ends, the
// physics system, the save store and the scene files. The headless runner and the tests of the
// real scenes start from here.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Engine;
class PhysicsSystem;
class SaveStore;
}  // namespace engine

namespace app {

struct GameOptions {
  double frameSeconds = 1.0 / 60.0;  // one fixed frame
  std::string store;      // a store file, ":memory:", or "" for the player's own save file
  std::string scenesDir;  // "" for the scenes among the game's assets
  uint32_t seed = 1;      // so that runs repeat
};

// Checks every scene file the game would load (its packaged scenes, or the options' --scenes
// folder) in full, as the game's start does not. Each problem goes to `err`, a summary line to
// `out`; returns 0 when all is well, else 1.
int checkSceneFiles(const GameOptions& options, std::ostream& out, std::ostream& err);

// The store file the options name: the given one, ":memory:", or the player's own save file.
// Nothing, with the reason in `why`, when the player's own is wanted and there is no folder for it.
std::optional<std::string> storePathFor(const GameOptions& options, std::string& why);

class Game {
 public:
  // Registers the game's types, makes the engine, installs physics, opens the store, seeds the
  // random numbers and registers the scene files. Loads no scene.
  // `firstScene`, when given, is the scene the run starts with: its file is parsed on a thread of
  // its own while the game starts.
  explicit Game(const GameOptions& options, const std::string& firstScene = {});
  ~Game();  // commits the store
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  engine::Engine& engine() { return *engine_; }
  // One message per scene file that was refused (only a --scenes folder is checked at start;
  // the game's own scenes are read when first loaded).
  const std::vector<std::string>& refusedSceneFiles() const { return refused_; }
  const std::string& storePath() const { return storePath_; }  // ":memory:" for none
  // What the player must know about the store (SaveStore::notice, or that there is no folder to
  // save in and nothing will be kept): on standard error at the start and on the window's screen.
  std::string notice() const;
  // Only the part that there is no folder to save in ("" when there is one).
  const std::string& noFolderNotice() const { return noFolder_; }
  // Loads the first scene at once, after writing the store's notice (SaveStore::notice) to `err`.
  // An exit code when it cannot be: 2 for a name that is no scene (the known ones are listed on
  // `err`), 1 for a scene that could not be built.
  std::optional<int> loadStartScene(const std::string& name, std::ostream& err);
  // Makes this frame's store writes durable (the engine also does it at each frame's end).
  void commit();
  // Ends the process with `code` once the store is committed and closed and `out` and `err`
  // are flushed. The scene, the engine and physics are left as they are: an ending scene runs
  // no hook and writes nothing, and the system frees the memory at once. A sanitizer build
  // returns instead, so the whole teardown runs and its leak check sees everything.
  void exitWithoutTeardown(int code, std::ostream& out, std::ostream& err);

 private:
  void storeLog(const std::string& line);

  std::string storePath_;
  std::string noFolder_;  // why the player's own store could not be opened, when it could not
  std::unique_ptr<engine::SaveStore> store_;
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<engine::PhysicsSystem> physics_;
  std::vector<std::string> refused_;
};

}  // namespace app
