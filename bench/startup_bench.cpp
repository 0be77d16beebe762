// Process start to the first menu frame of the headless runner (against starting a program that
// does nothing), and a mission scene load: cold (read, parse, check and build the file in a fresh
// engine) and warm (the registered scene loaded again), against parsing the file's JSON alone.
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

void BM_StartToFirstMenuFrame(benchmark::State& state) {
  TempDir dir;
  std::string script = dir.path() + "/first_frame.txt";
  std::ofstream(script) << "frames 1\n";
  std::string out = dir.path() + "/out.txt";
  // Answers go to a file: the shell's pipe is not what is measured.
  std::vector<std::string> args = {"/bin/sh", "-c",
                                   std::string("exec '") + FPS_GAME_BINARY +
                                       "' --headless --store :memory: --scene MainMenu --script '" +
                                       script + "' > '" + out + "'"};
  for (auto _ : state)
    if (run(args) != 0) state.SkipWithError("the runner failed");
}
BENCHMARK(BM_StartToFirstMenuFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The baseline: the same shell starting a program that does nothing.
void BM_StartNothing(benchmark::State& state) {
  std::vector<std::string> args = {"/bin/sh", "-c", "exec /bin/true > /dev/null"};
  for (auto _ : state)
    if (run(args) != 0) state.SkipWithError("true failed");
}
BENCHMARK(BM_StartNothing)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

const std::string kMissionFile = std::string(FPS_SCENES_DIR) + "/game_play.json";

std::string readMission() {
  std::ifstream in(kMissionFile);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void BM_MissionLoadCold(benchmark::State& state) {
  app::registerGameTypes();
  TempDir dir;
  std::filesystem::copy_file(kMissionFile, dir.path() + "/game_play.json");
  for (auto _ : state) {
    // The engine's making and ending are not the load.
    state.PauseTiming();
    auto eng = std::make_unique<engine::Engine>();
    engine::PhysicsSystem physics(*eng);
    eng->addSystem(&physics);
    state.ResumeTiming();
    if (!engine::registerSceneFiles(*eng, dir.path()).empty() || !eng->loadScene("GamePlay"))
      state.SkipWithError("the mission scene was refused");
    state.PauseTiming();
    eng.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MissionLoadCold)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_MissionLoadWarm(benchmark::State& state) {
  app::registerGameTypes();
  TempDir dir;
  std::filesystem::copy_file(kMissionFile, dir.path() + "/game_play.json");
  engine::Engine eng;
  engine::PhysicsSystem physics(eng);
  eng.addSystem(&physics);
  engine::registerSceneFiles(eng, dir.path());
  eng.registerScene("Empty", [](engine::Scene&, std::string&) { return true; });
  for (auto _ : state) {
    state.PauseTiming();  // ending the last mission is not the load
    eng.loadScene("Empty");
    state.ResumeTiming();
    if (!eng.loadScene("GamePlay")) state.SkipWithError("the mission scene was refused");
  }
  eng.removeSystem(&physics);
}
BENCHMARK(BM_MissionLoadWarm)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The baseline: parsing the mission file's JSON text alone.
void BM_MissionJsonParse(benchmark::State& state) {
  std::string text = readMission();
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
}
BENCHMARK(BM_MissionJsonParse)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
