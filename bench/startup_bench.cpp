// Process start to the first menu frame of the headless runner (against starting a program that
// does nothing, one linked against SDL, and the game's binary printing its usage), the same for
// the build that ships (the bundled preset: its dependencies built from the pinned sources and
// linked in) when build/bundled/fps-game is there, and the load of every scene of the game: cold
// (read, parse and build the file in a fresh game) and warm (the scene loaded again), against
// parsing the file's JSON alone.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/game_registry.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/scene_file.h"

extern char** environ;

namespace {

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/startup_bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made ? made : ".";
  }
  ~TempDir() {
    std::error_code ec;
    if (path_ != ".") std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

int run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// On an in-memory store, or (`withSaveFile`) on a save file that an earlier run made, as a
// returning player's start opens it: the store's open, its first writes and its last commit are
// part of that start.
void startToFirstMenuFrame(benchmark::State& state, const std::string& binary, bool withSaveFile) {
  TempDir dir;
  std::string script = dir.path() + "/first_frame.txt";
  std::ofstream(script) << "frames 1\n";
  std::string out = dir.path() + "/out.txt";
  const std::string store = withSaveFile ? "'" + dir.path() + "/save.db'" : ":memory:";
  // Answers go to a file: the shell's pipe is not what is measured.
  std::vector<std::string> args = {"/bin/sh", "-c",
                                   "exec '" + binary + "' --headless --store " + store +
                                       " --scene MainMenu --script '" + script + "' > '" + out +
                                       "'"};
  if (withSaveFile && run(args) != 0) state.SkipWithError("the runner failed to make the store");
  for (auto _ : state)
    if (run(args) != 0) state.SkipWithError("the runner failed");
}
void BM_StartToFirstMenuFrame(benchmark::State& state) {
  startToFirstMenuFrame(state, FPS_GAME_BINARY, false);
}
BENCHMARK(BM_StartToFirstMenuFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()  // the child's time, not this process's
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The baselines: the same shell starting a program that does nothing, one linked against SDL
// (the libraries the game loads too), one that loads every library the game links and does
// nothing (the floor the game's start cannot go below while it links them), and the game's own
// binary only printing its usage (all of its libraries loaded, nothing of the game done).
void startProgram(benchmark::State& state, const std::string& command) {
  std::vector<std::string> args = {"/bin/sh", "-c", "exec " + command + " > /dev/null"};
  for (auto _ : state)
    if (run(args) != 0) state.SkipWithError(("failed: " + command).c_str());
}
void BM_StartNothing(benchmark::State& state) {
  startProgram(state, "/bin/true");
}
void BM_StartTrivialSdlProgram(benchmark::State& state) {
  startProgram(state, std::string("'") + FPS_TRIVIAL_SDL_PROGRAM + "'");
}
void BM_StartProgramWithTheGamesLibraries(benchmark::State& state) {
  startProgram(state, std::string("'") + FPS_GAME_LIBRARIES_PROGRAM + "'");
}
void BM_StartGameBinaryForItsUsage(benchmark::State& state) {
  startProgram(state, std::string("'") + FPS_GAME_BINARY + "' --help");
}
BENCHMARK(BM_StartNothing)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()  // the child's time, not this process's
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StartTrivialSdlProgram)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()  // the child's time, not this process's
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StartProgramWithTheGamesLibraries)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()  // the child's time, not this process's
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StartGameBinaryForItsUsage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()  // the child's time, not this process's
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The bundled build's binary (FPS_BUNDLED_GAME names another), measured beside the rest when it
// is there: its first menu frame (on an in-memory store and on a save file) and, as its floor,
// its usage. Its libraries are linked in, so
// the two differ by the game's own work alone.
std::string bundledGameBinary() {
  const char* named = std::getenv("FPS_BUNDLED_GAME");
  return named && *named ? named : FPS_BUNDLED_GAME_BINARY;
}
const bool kBundledBenchmarks = [] {
  const std::string binary = bundledGameBinary();
  if (access(binary.c_str(), X_OK) != 0) return false;
  benchmark::RegisterBenchmark("BM_StartToFirstMenuFrameBundled", startToFirstMenuFrame, binary,
                               false)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
  benchmark::RegisterBenchmark("BM_StartToFirstMenuFrameBundledWithSaveFile", startToFirstMenuFrame,
                               binary, true)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
  benchmark::RegisterBenchmark("BM_StartBundledGameBinaryForItsUsage", startProgram,
                               "'" + binary + "' --help")
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
  return true;
}();

// Every scene of the game's index: cold (a fresh game reads, parses and builds the file at the
// first load) and warm (loaded again in the same game), beside parsing the file's JSON alone.
// The store holds what the menus write before each scene is reached.
std::unique_ptr<app::Game> freshGame() {
  auto game = std::make_unique<app::Game>(app::GameOptions{1.0 / 60.0, ":memory:", "", 1});
  game->engine().store().setInt("Level", 1);
  game->engine().store().setInt("Vehicle", 1);
  game->engine().registerScene("Empty", [](engine::Scene&, std::string&) { return true; });
  return game;
}

void sceneLoadCold(benchmark::State& state, const std::string& scene) {
  for (auto _ : state) {
    // The game's making and ending are not the load.
    state.PauseTiming();
    std::unique_ptr<app::Game> game = freshGame();
    state.ResumeTiming();
    if (!game->engine().loadScene(scene) || game->engine().scene()->name() != scene)
      state.SkipWithError("the scene was refused");
    state.PauseTiming();
    game.reset();
    state.ResumeTiming();
  }
}

void sceneLoadWarm(benchmark::State& state, const std::string& scene) {
  std::unique_ptr<app::Game> game = freshGame();
  engine::Engine& eng = game->engine();
  eng.loadScene(scene);
  for (auto _ : state) {
    state.PauseTiming();  // ending the last one is not the load
    eng.loadScene("Empty");
    state.ResumeTiming();
    if (!eng.loadScene(scene) || eng.scene()->name() != scene)
      state.SkipWithError("the scene was refused");
  }
}

void sceneJsonParse(benchmark::State& state, const std::string& file) {
  std::ifstream in(std::string(FPS_SCENES_DIR) + "/" + file);
  std::stringstream text;
  text << in.rdbuf();
  std::string bytes = text.str();
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(bytes));
}

const bool kSceneBenchmarks = [] {
  // The game's scenes as its folder names them (the build lays out the same files, with their
  // catalogue, among the assets).
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(FPS_SCENES_DIR))
    files.push_back(entry.path().filename().string());
  const engine::SceneFileReader read = [](const std::string& file, std::string& bytes,
                                          std::string& error) {
    return engine::readSceneFileFromFolder(FPS_SCENES_DIR, file, bytes, error);
  };
  for (const engine::SceneCatalogueEntry& e : engine::catalogueOfFiles(files, read)) {
    std::string scene = e.scene, file = e.file;
    benchmark::RegisterBenchmark(("BM_SceneLoadCold/" + scene).c_str(), sceneLoadCold, scene)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark(("BM_SceneLoadWarm/" + scene).c_str(), sceneLoadWarm, scene)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark(("BM_SceneJsonParse/" + scene).c_str(), sceneJsonParse, file)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
  }
  return true;
}();

}  // namespace
