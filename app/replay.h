// Recording play (--record FILE) and playing a recording back (--replay FILE), in the window or
// headless. Both hook in at two places: the input router's observer, where every input passes
// (SDL's events and the driver's alike), and around each simulation step.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/recording.h"
#include "engine/engine.h"
#include "platform/input.h"

namespace engine {
class Engine;
}

namespace app {

struct RunOptions;

// Told around each simulation step, wherever steps are run (window, driver, autoplay).
class StepWatcher {
 public:
  virtual ~StepWatcher() = default;
  virtual void beforeStep() = 0;
  virtual void afterStep() = 0;
};

// Steps in a second of game steps of `stepSeconds` each (60 for the usual 1/60 s).
uint64_t stepsPerSecond(double stepSeconds);

// Keeps what a run starts from and every input with the step it arrived before, and the world's
// digests each second.
class PlayRecorder final : public platform::InputObserver, public StepWatcher {
 public:
  // Takes the start (seed, scene, store, screen) from now: make it before the first scene runs.
  PlayRecorder(engine::Engine& engine, uint32_t seed, std::string scene, double stepSeconds,
               int autoplay = 0);

  void event(const SDL_Event& e) override;
  void key(int source, engine::Key key, bool down) override;
  void captured(bool captured) override;
  void geometry(glm::ivec2 windowPoints, glm::ivec2 drawablePixels) override;
  void beforeStep() override;
  void afterStep() override;

  const Recording& recording() const { return r_; }
  bool save(const std::string& path, std::string& why) const {
    return writeRecording(path, r_, why);
  }

 private:
  void add(RecordedInput in);

  engine::Engine& engine_;
  Recording r_;
  uint64_t base_;  // the engine's step count when recording began
  uint64_t perSecond_;
  std::vector<uint16_t> steps_;
  std::vector<uint64_t> objects_;  // the digests of the second before
  glm::ivec4 geometry_{0};
  int screenW_, screenH_;
  float screenScale_;
};

// Feeds a recording's inputs to the router at their steps and checks the world's digest at the
// end of each recorded second, printing it; stops checking at the first difference.
class Replayer final : public StepWatcher {
 public:
  Replayer(engine::Engine& engine, platform::InputRouter& input, const Recording& recording,
           std::ostream& out);

  void beforeStep() override;
  void afterStep() override;

  // The last recorded second has been checked, or one differed.
  bool finished() const { return failed_ || next_ >= r_.seconds.size(); }
  bool failed() const { return failed_; }
  // "replay: ..." the outcome: every second matched, or where the first difference is.
  const std::string& verdict() const { return verdict_; }
  uint64_t stepsRun() const;

 private:
  void compare(const RecordedSecond& s);

  engine::Engine& engine_;
  platform::InputRouter& input_;
  const Recording& r_;
  std::ostream& out_;
  uint64_t base_;
  engine::Screen screen_;  // the recorded screen, kept whatever the window sets
  size_t nextInput_ = 0;
  size_t next_ = 0;                 // the next second to check
  std::vector<uint64_t> expected_;  // the recorded objects' digests as of the last second
  std::vector<uint16_t> steps_;     // this second's pose digests
  bool failed_ = false;
  std::string verdict_;
};

// The game's options for replaying `r`: its seed and step, and a store in memory (a replay never
// touches the player's own); the rest as given.
GameOptions replayGameOptions(const Recording& r, const GameOptions& given);

// Sets the game up as the recording started (store values, screen) and loads its first scene;
// an exit code as Game::loadStartScene gives one.
std::optional<int> startAsRecorded(Game& game, const Recording& r, std::ostream& err);

// The headless runs of --replay: 0 when every second matched, 1 when one differed or the start
// could not be built, 2 for a recording that cannot be read.
int replayHeadless(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace app
