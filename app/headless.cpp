#include "app/headless.h"

#include <fstream>
#include <iostream>

#include "app/driver.h"
#include "app/driver_text.h"
#include "app/game.h"
#include "app/options.h"
#include "engine/engine.h"

namespace app {

namespace {

// Loads the first scene; an exit code when it cannot be.
std::optional<int> loadStartScene(engine::Engine& e, const std::string& name, std::ostream& err) {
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

}  // namespace

int runHeadless(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err) {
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
  if (!options->headless)
    err << "fps-game: no window; starting the headless runner "
           "(driver commands on standard input)\n";

  std::ifstream file;
  std::istream* script = &in;
  if (options->script != "-") {
    file.open(options->script);
    if (!file) {
      err << "fps-game: cannot read the script " << options->script << '\n' << kUsage << '\n';
      return 2;
    }
    script = &file;
  }

  Game game(options->game);
  for (const std::string& m : game.refusedSceneFiles()) err << "fps-game: " << m << '\n';
  if (std::optional<int> code = loadStartScene(game.engine(), options->scene, err)) return *code;

  Driver driver(game.engine(), options->game.frameSeconds);
  int code = driver.run(*script, out, options->strict);
  if (!out) err << "fps-game: the answers could not be written; stopping\n";
  if (game.engine().app().quitRequested) err << "fps-game: the game quit\n";
  game.commit();
  return code;
}

}  // namespace app
