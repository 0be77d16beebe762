// The automation driver: a line protocol to play and inspect the game from outside (test
// scripts, CI, another program holding a conversation through a pipe).
//
// One command per line; blank lines and lines starting with '#' print nothing. Every command
// prints exactly one line: the value it asks for, "ok", or "error: " and the reason. The same
// script with the same seed prints the same lines, so outputs can be compared byte for byte.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Component;
class Engine;
class SceneObject;
}  // namespace engine
namespace platform {
class InputRouter;
}

namespace app {

class StepWatcher;

class Driver {
 public:
  // Returns the command's result line: a value, "ok", or "error: ..." (see error()).
  using Command = std::function<std::string(Driver&, const std::string& rest)>;

  // `frameSeconds` is the length of one engine frame (the fixed-step clock's), used by `seconds`.
  // Touches, keys and the life cycle go through `input`, the path SDL's events take; without
  // one the driver keeps its own.
  explicit Driver(engine::Engine& engine, double frameSeconds = 1.0 / 60.0,
                  platform::InputRouter* input = nullptr);
  ~Driver();

  // How one frame runs: returns its length in seconds. By default one step of the engine's fixed
  // clock; the window plugs in its own frame (events, drawing), on the wall clock unless `fixed`.
  void setFrameStep(std::function<double()> step, bool fixed);
  double stepFrame() { return step_(); }
  // Told around each step of the default frame (a recording of play); null for none.
  void setStepWatcher(StepWatcher* watcher) { watcher_ = watcher; }
  bool fixedStep() const { return fixed_; }
  platform::InputRouter& input() const { return *input_; }

  // Adds a command, or replaces the one of the same word. `word` may be several words
  // ("fps kill"): the longest registered word that starts a line wins, and `rest` is the text
  // after it and one blank.
  void addCommand(const std::string& word, Command fn);
  bool hasCommand(const std::string& word) const { return commands_.count(word) > 0; }

  // The result line of one command line; nothing for a blank line or a comment. Never throws.
  std::optional<std::string> execute(const std::string& line);

  // Reads lines until the end of the input, `quit`, or the game asking to quit; writes and
  // flushes each answer as soon as its line is read. With `strict`, stops after the first error.
  // Returns 0, or 1 when strict mode stopped at an error or the answers could not be written.
  int run(std::istream& in, std::ostream& out, bool strict);

  // `quit` was given, or the game asked to quit (AppServices::quit).
  bool finished() const;

  engine::Engine& engine() const { return engine_; }
  double frameSeconds() const { return frameSeconds_; }

  // --- for commands ----------------------------------------------------------------------
  static std::string error(const std::string& reason) { return "error: " + reason; }
  // The script named by "CLASS" (the active one, or the only one) or "CLASS#N" (the N-th in
  // scene pre-order, active or not, from 1); nullptr with the reason in `why`.
  engine::Component* findScript(const std::string& classRef, std::string& why) const;
  // The scene's objects in pre-order, active or not, without destroyed ones.
  std::vector<engine::SceneObject*> sceneObjects() const;

 private:
  void addBuiltinCommands();
  std::string dispatch(const std::string& line);

  engine::Engine& engine_;
  double frameSeconds_;
  std::unique_ptr<platform::InputRouter> ownInput_;
  platform::InputRouter* input_;
  std::function<double()> step_;
  StepWatcher* watcher_ = nullptr;
  bool fixed_ = true;
  bool quit_ = false;
  std::map<std::string, Command> commands_;
};

// Runs game code the way the engine does (deferred starts and scene switches once it returns),
// and reports a thrown exception as the command's error line as well as on the log.
std::string runGameCode(engine::Engine& engine, const std::function<std::string()>& fn);

// The first-person package's commands ("fps ..."), added by every Driver. Lives in
// app/fps_commands.cpp.
void registerFpsCommands(Driver& driver);
// `links`, the store links opened so far. Lives in app/link_commands.cpp.
void registerLinkCommands(Driver& driver);
// Touches, keys, the life cycle and the headless answer to `screenshot`, added by every Driver.
// Lives in app/touch_commands.cpp.
void registerInputCommands(Driver& driver);
// The vehicle run's commands ("car state", "car drive"). Lives in app/car_commands.cpp.
void registerCarCommands(Driver& driver);
// The game controller's: pad button / axis / focus.
void registerPadCommands(Driver& driver);
// The gyroscope's readings and the vibrations played: sensor gyro X Y Z / haptics. Lives in
// app/aim_commands.cpp.
void registerAimCommands(Driver& driver);

}  // namespace app
