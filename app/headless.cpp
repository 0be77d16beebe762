/*
 * Parses the arguments, then takes one of three routes: a replay, an autoplay run or a driver
 * script. Bad arguments and unreadable scripts end with code 2 before a game is built. The
 * autoplay and script routes share one Game and an optional recorder attached to its engine, and
 * both leave through `finish`, which commits, saves the recording and settles the exit code.
 */
#include "app/headless.h"

#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/autoplay.h"
#include "app/driver.h"
#include "app/driver_text.h"
#include "app/game.h"
#include "app/options.h"
#include "app/replay.h"
#include "engine/engine.h"
#include "platform/input.h"

namespace app {

int runHeadless(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err, bool exitWhenDone) {
  std::string why;
  std::optional<RunOptions> options = parseArguments(args, why);
  if (!options) {
    err << "fps-game: " << why << '\n' << kUsage << '\n';
    return 2;
  }
  if (options->help) {
    out << kUsage << '\n';
    return 0;
  }
  // After a window that could not start, main has printed its own notice and put --headless in
  // front, so this one is not repeated.
  if (!options->headless && options->autoplay == 0)
    err << "fps-game: no window; starting the headless runner "
           "(driver commands on standard input)\n";
  if (std::string ignored = ignoredWindowOptions(*options); !ignored.empty())
    err << "fps-game: " << ignored << '\n';

  if (!options->replay.empty()) return replayHeadless(*options, out, err);

  std::ifstream file;
  // `file` lives as long as the function, so this pointer stays valid through the driver's run
  // whichever stream it names.
  std::istream* script = &in;
  if (options->script != "-" && options->autoplay == 0) {
    // A folder opens as a stream on Linux and reads as an empty script.
    std::error_code ec;
    if (std::filesystem::is_directory(options->script, ec)) {
      err << "fps-game: the script " << options->script << " is a folder, not a file\n"
          << kUsage << '\n';
      return 2;
    }
    file.open(options->script);
    if (!file) {
      err << "fps-game: cannot read the script " << options->script << '\n' << kUsage << '\n';
      return 2;
    }
    script = &file;
  }

  Game game(options->game, options->scene);
  for (const std::string& m : game.refusedSceneFiles()) err << "fps-game: " << m << '\n';
  // The developer log stays in memory for the driver's `log`; on standard error only if asked.
  struct Echo {
    // Declared after `game`, so it is destroyed first: the callback below holds `err` by reference
    // and is gone from the log before the game comes apart.
    engine::Log& log;
    ~Echo() { log.echo = nullptr; }
  } echo{game.engine().log()};
  if (options->verbose)
    echo.log.echo = [&err](const std::string& line) { err << "fps-game: log: " << line << '\n'; };
  std::optional<PlayRecorder> recorder;
  if (!options->record.empty())
    recorder.emplace(game.engine(), options->game.seed, options->scene,
                     options->game.frameSeconds, options->autoplay);
  if (std::optional<int> code = game.loadStartScene(options->scene, err)) return *code;
  // The recording is written whatever way the run ends; a recording lost is a failed run.
  auto finish = [&](int code) {
    // The commit comes before the recording is saved, so a recording that cannot be written does
    // not hold back the progress. A failed save turns code 0 into 1; a code that is already
    // non-zero is kept.
    game.commit();
    std::string why;
    if (recorder && !recorder->save(options->record, why)) {
      err << "fps-game: " << why << '\n';
      if (code == 0) code = 1;
    }
    // The process ends inside this call, so nothing after it and no local destructor runs; the
    // recording has to be saved by now. The plain return serves callers that leave `exitWhenDone`
    // false.
    if (exitWhenDone) game.exitWithoutTeardown(code, out, err);
    return code;
  };

  if (options->autoplay > 0) {
    AutoplaySettings settings;
    settings.missions = options->autoplay;
    settings.frameSeconds = options->game.frameSeconds;
    if (recorder) settings.watcher = &*recorder;
    return finish(runAutoplay(game, settings, out, err));
  }

  platform::InputRouter input(game.engine());
  // The recorder watches the inputs here and the steps through the driver below; both must be
  // attached before `run`, or the recording would miss the start.
  if (recorder) input.setObserver(&*recorder);
  Driver driver(game.engine(), options->game.frameSeconds, &input);
  if (recorder) driver.setStepWatcher(&*recorder);
  int code = driver.run(*script, out, options->strict);
  if (!out) err << "fps-game: the answers could not be written; stopping\n";
  if (game.engine().app().quitRequested) err << "fps-game: the game quit\n";
  return finish(code);
}

}  // namespace app
