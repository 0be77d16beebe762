#include "app/window.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include "app/driver.h"
#include "app/driver_text.h"
#include "app/frame_pacing.h"
#include "app/game.h"
#include "app/replay.h"
#include "engine/engine.h"
#include "engine/save_store.h"
#include "fps/player_controller.h"
#include "platform/app_services.h"
#include "platform/gamepads.h"
#include "platform/gl_window.h"
#include "platform/gyro.h"
#include "platform/haptics.h"
#include "platform/input.h"
#include "platform/png.h"
#include "platform/renderer.h"
#include "platform/safe_area_inbox.h"
#include "platform/sdl_audio.h"

namespace app {

namespace {

// A living player of the running mission, the one the mouse looks through.
bool playerInControl(engine::Engine& e) {
  if (!e.scene()) return false;
  for (fps::PlayerController* p : e.scene()->findAll<fps::PlayerController>())
    if (p->enabled && !p->isDead()) return true;
  return false;
}

// The frames of a --bench-frames run: drawn, not timed, before the measured ones, so that shader
// compiles, first text renders and the scene's start are left out.
int warmUpFrames(int measured) {
  return std::max(60, measured / 10);
}

// One line: the frames' median and 99th-percentile time and the frames per second over them.
std::string benchLine(const std::string& scene, glm::ivec2 pixels, std::vector<double> ms,
                      const platform::Renderer::Stats& drawn) {
  if (ms.empty()) return "bench: no frames";
  double total = 0;
  for (double m : ms) total += m;
  std::sort(ms.begin(), ms.end());
  auto rank = [&](double q) {
    size_t i = static_cast<size_t>(std::ceil(q * static_cast<double>(ms.size()))) - 1;
    return ms[std::min(i, ms.size() - 1)];
  };
  char line[256];
  std::snprintf(line, sizeof line,
                "bench %s %dx%d: %zu frames, median %.2f ms, p99 %.2f ms, %.1f fps "
                "(%d shapes in %d draws, %d widgets%s)",
                scene.c_str(), pixels.x, pixels.y, ms.size(), rank(0.5), rank(0.99),
                total > 0 ? 1000.0 * static_cast<double>(ms.size()) / total : 0.0, drawn.instances,
                drawn.drawCalls, drawn.widgets,
                drawn.reusedDraws > 0 ? ", still picture reused" : "");
  return line;
}

// What the window's frames share: the game, its devices and the loop's own state. What it refers
// to is made by runWindow, in the order the parts must outlive each other.
class WindowLoop {
 public:
  struct Parts {
    platform::GlWindow& window;
    platform::SdlAudio& audio;
    platform::SdlAppServices& services;
    platform::Renderer& renderer;
    Game& game;
    platform::InputRouter& input;
    platform::Gamepads& pads;
    platform::HapticPlayer& haptics;
    std::optional<Replayer>& replay;
    StepWatcher* watcher;  // around each step: the recorder or the replayer, if either
  };

  WindowLoop(const RunOptions& options, const Parts& parts, double stepSeconds)
      : options_(options),
        p_(parts),
        e_(parts.game.engine()),
        steps_(stepSeconds),
        scene_(e_.sceneGeneration()),
        bench_(options.benchFrames > 0) {
    // --bench-frames: vsync off, each frame timed to its end on the GPU, no sleeping.
    if (bench_) p_.window.setVsync(false);
    frameMs_.reserve(static_cast<size_t>(std::max(options.benchFrames, 0)));
  }

  // One frame: events, the game, the picture. Returns its length in (wall-clock) seconds.
  double frame() {
    auto started = std::chrono::steady_clock::now();
    if (!takeEvents()) return 0;
    if (p_.input.inBackground()) return sleepInBackground(started);
    if (contextRemade_) {
      contextRemade_ = false;
      p_.renderer.restoreGl();
    }
    steerMouse();
    // The phone's cutout and rounded corners, as its window insets last said.
    if (engine::SafeArea area; platform::takePostedSafeArea(area)) e_.input().safeArea = area;
    // The player's frame cap and render scale, read each frame so a change shows at once.
    FramePacing pacing = FramePacing::of(e_.store());
    pixels_ = p_.window.pixelSize();
    if (pixels_.x > 0 && pixels_.y > 0) e_.screen() = {pixels_.x, pixels_.y, pacing.renderScale};
    double dt = 0;
    const int stepsNow = stepGame(dt);
    p_.services.applySleepTimeout();
    showStoreNotice();
    present();
    // Input of a frame that ran no step waits for the next one.
    if (stepsNow > 0) p_.input.beginFrame();
    timeOrPace(started, pacing);
    return dt;
  }

  bool closed() const { return closed_; }

  // The present state drawn once more into a PNG: after a swap the back buffer holds nothing
  // defined.
  bool writeShot(const std::string& file, std::string& why) {
    if (p_.input.inBackground()) {
      why = "the app is in the background, where nothing may be drawn";
      return false;
    }
    pixels_ = p_.window.pixelSize();
    p_.renderer.render(e_, pixels_);
    std::vector<uint8_t> rgb = p_.renderer.readPixels(pixels_);
    return platform::writePng(file, rgb.data(), pixels_.x, pixels_.y, 3, why);
  }

  // The driver's commands from `script` between frames; `frames` and `seconds` run frames of
  // this window. The driver's exit code.
  int runScript(std::istream& script) {
    Driver driver(e_, options_.game.frameSeconds, &p_.input);
    driver.setFrameStep(
        [this] {
          double dt = frame();
          if (closed_) e_.app().quitRequested = true;
          return dt;
        },
        options_.fixedStep);
    addWindowCommands(driver);
    return driver.run(script, std::cout, options_.strict);
  }

  // The frames after the script, if any: the benchmark's, `--frames N`'s, or until closed.
  void runFrames(int code) {
    auto running = [&] { return code == 0 && !closed_ && !e_.app().quitRequested; };
    if (bench_) {
      // After the script, if any (it may set the scene up): a warm-up, then the measured frames.
      for (int n = 0; running() && n < warmUpFrames(options_.benchFrames); ++n) frame();
      timing_ = true;
      for (int n = 0; running() && n < options_.benchFrames; ++n) frame();
      std::cout << benchLine(e_.scene() ? e_.scene()->name() : options_.scene,
                             p_.window.pixelSize(), frameMs_, p_.renderer.stats())
                << std::endl;
    } else if (!options_.scriptGiven) {
      for (int n = 0; (options_.frames == 0 || n < options_.frames) && running(); ++n) frame();
    } else {
      // `--frames N` still runs its frames after the script, e.g. to let a screen settle.
      for (int n = 0; n < options_.frames && running(); ++n) frame();
    }
  }

 private:
  // SDL's events (or the replay's), the context and the life cycle. False when the window is
  // closed or the game asked to quit.
  bool takeEvents() {
    // Which way round the phone is held turns the gyroscope's axes.
    p_.input.setOrientation(SDL_GetDisplayOrientation(0));
    if (p_.replay) {
      if (p_.window.dropEvents() || p_.replay->finished()) closed_ = true;
    } else {
      p_.window.pumpEvents(p_.input);
    }
    if (p_.window.takeContextReset()) {
      // A new context: everything the renderer had in the old one is gone with it. It is built
      // again in the new one once the app is in the foreground, where GL calls are allowed.
      p_.renderer.abandonGl();
      contextRemade_ = true;
    }
    if (p_.pads.gyro()) e_.input().gyroPresent = true;
    p_.haptics.update();
    if (closed_ || p_.input.quitRequested()) {
      closed_ = true;
      return false;
    }
    if (p_.input.takeBackground()) p_.audio.setPaused(true);
    if (p_.input.takeForeground()) p_.audio.setPaused(false);
    return true;
  }

  // No GL call until the app comes back (a phone has put the context away): the game stands
  // still and the loop sleeps on events. Returns the time slept, so that a script's `seconds`
  // still ends while the game stands still.
  double sleepInBackground(std::chrono::steady_clock::time_point started) {
    p_.window.waitForEvents(p_.input, 100);
    if (p_.input.quitRequested()) closed_ = true;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }

  // Tab frees the mouse (for the desktop) or takes it back; a player on a touch screen never has
  // it captured.
  void steerMouse() {
    if (e_.sceneGeneration() != scene_) {
      scene_ = e_.sceneGeneration();
      released_ = false;
    }
    bool player = playerInControl(e_) && e_.time().timeScale > 0;
    if (p_.input.takeCaptureToggle() && player) released_ = p_.input.captured();
    if (p_.input.takeClickOnNothing() && player) released_ = false;
    bool capture = player && !released_ && !p_.input.touchSeen();
    p_.window.setRelativeMouse(capture && !p_.replay);
    if (!p_.replay) p_.input.setCaptured(capture);  // a replay's capture is the recording's
  }

  // The game in fixed steps: --dt's one a frame, else as many as the wall clock asks. Returns how
  // many ran; `dt` is the frame's game time.
  int stepGame(double& dt) {
    dt = options_.fixedStep ? steps_.step() : clock_.nextFrameSeconds();
    const int stepsNow = options_.fixedStep ? 1 : steps_.take(dt);
    for (int i = 0; i < stepsNow; ++i) {
      // The look input and one-frame taps belong to the first step that runs after them.
      if (i > 0) p_.input.beginFrame();
      if (p_.watcher) p_.watcher->beforeStep();
      e_.advance(steps_.step());
      if (p_.watcher) p_.watcher->afterStep();
    }
    return stepsNow;
  }

  // What the store has to tell the player: a store set aside, for the first seconds of play;
  // progress that is not being saved (no folder to save in, a full disk, another copy of the
  // game), for as long as that lasts. It is on standard error too.
  void showStoreNotice() {
    std::string notice = storeNotice_.at(
        e_.store(),
        std::chrono::duration<double>(std::chrono::steady_clock::now() - opened_).count());
    if (!noFolder_.empty()) notice = notice.empty() ? noFolder_ : noFolder_ + "; " + notice;
    if (notice != noticeShown_) p_.renderer.setNotice(noticeShown_ = notice);
  }

  void present() {
    p_.renderer.setPressedButton(p_.input.pressedButton());
    p_.renderer.render(e_, pixels_);
    if (bench_) p_.renderer.finish();  // the frame's cost, not only the cost of queueing it
    p_.window.swap();
    ++framesDrawn_;
  }

  // A measured frame's time is kept; any other waits out the player's frame cap.
  void timeOrPace(std::chrono::steady_clock::time_point started, const FramePacing& pacing) {
    auto spent = std::chrono::steady_clock::now() - started;
    if (bench_) {
      if (timing_) frameMs_.push_back(std::chrono::duration<double, std::milli>(spent).count());
    } else if (!options_.fixedStep && spent < pacing.shortestFrame) {
      std::this_thread::sleep_for(pacing.shortestFrame - spent);
    }
  }

  void addWindowCommands(Driver& driver) {
    driver.addCommand("context lose", [this](Driver&, const std::string& rest) {
      if (!trim(rest).empty()) return Driver::error("context lose takes no argument");
      std::string why;
      p_.renderer.abandonGl();
      if (!p_.window.remakeContext(why)) return Driver::error("no new GL context: " + why);
      return p_.renderer.restoreGl() ? std::string("ok")
                                     : Driver::error("the renderer cannot be built again");
    });
    driver.addCommand("screenshot", [this](Driver&, const std::string& rest) {
      std::string path(trim(rest)), why;
      if (path.empty()) return Driver::error("screenshot needs a file name");
      return writeShot(path, why) ? std::string("ok") : Driver::error("no screenshot: " + why);
    });
    driver.addCommand("drawn", [this](Driver&, const std::string& rest) {
      if (!trim(rest).empty()) return Driver::error("drawn takes no argument");
      return std::to_string(framesDrawn_);
    });
  }

  const RunOptions& options_;
  Parts p_;
  engine::Engine& e_;
  engine::RealClock clock_;
  SimulationSteps steps_;
  glm::ivec2 pixels_{0};
  bool released_ = false;  // the player took the mouse back with Tab
  uint64_t scene_;
  bool closed_ = false;
  engine::StoreNoticeShown storeNotice_;
  const std::string noFolder_ = p_.game.noFolderNotice();
  std::string noticeShown_;
  const std::chrono::steady_clock::time_point opened_ = std::chrono::steady_clock::now();
  const bool bench_;
  std::vector<double> frameMs_;
  bool timing_ = false;  // past the warm-up
  int framesDrawn_ = 0;
  bool contextRemade_ = false;  // SDL made a new context; the renderer's GL objects are to rebuild
};

// The run's last steps: the screenshot, the replay's verdict, the store's last commit and the
// recording, each of which turns a clean exit into a failed one when it fails.
template <class Report>
int endRun(WindowLoop& loop, const RunOptions& options, Game& game,
           const std::optional<Replayer>& replay, const std::optional<PlayRecorder>& recorder,
           const Report& report, int code) {
  if (!options.screenshot.empty()) {
    std::string why;
    if (!loop.writeShot(options.screenshot, why)) {
      report("no screenshot: " + why);
      code = 1;
    }
  }
  if (replay) {
    std::cout << replay->verdict() << std::endl;
    if (!replay->finished() || replay->failed()) code = code ? code : 1;
  }
  game.commit();
  if (std::string why; recorder && !recorder->save(options.record, why)) {
    report(why);
    code = code ? code : 1;
  }
  return code;
}

}  // namespace

std::optional<int> runWindow(const RunOptions& options, std::ostream& err, std::string& whyNot) {
  auto report = [&err](const std::string& line) {
    err << "fps-game: " << line << '\n' << std::flush;
  };

  // A replay's start and input are the recording's; it is read before a window opens.
  Recording recorded;
  const bool replaying = !options.replay.empty();
  if (replaying) {
    std::string why;
    if (!readRecording(options.replay, recorded, why)) {
      report(why);
      return 2;
    }
  }
  const glm::ivec2 size = replaying ? glm::ivec2(recorded.screenWidth, recorded.screenHeight)
                                    : glm::ivec2(options.width, options.height);
  // Declared in the order they must outlive each other: the engine (inside the game) still calls
  // the audio and the services while its scene is torn down, and everything drawn needs the
  // window's context.
  std::unique_ptr<platform::GlWindow> window =
      platform::GlWindow::open({"FPS Mobile", size.x, size.y}, whyNot);
  if (!window) return std::nullopt;

  platform::SdlAudio audio;
  std::string audioWhy;
  if (!audio.open(audioWhy)) report("no sound device (" + audioWhy + "); playing silent");
  platform::SdlAppServices services(report);
  platform::Renderer renderer(report);
  renderer.init();

  Game game(replaying ? replayGameOptions(recorded, options.game) : options.game,
            replaying ? std::string() : options.scene);
  engine::Engine& e = game.engine();
  for (const std::string& m : game.refusedSceneFiles()) report(m);
  e.setApp(&services);
  if (audio.isOpen()) e.audio().setBackend(&audio);
  // The developer log stays in memory for the driver's `log`; on standard error only if asked.
  if (options.verbose) e.log().echo = [report](const std::string& line) { report("log: " + line); };
  const glm::ivec2 pixels = window->pixelSize();
  e.screen() = {pixels.x, pixels.y};
  std::optional<PlayRecorder> recorder;
  if (!options.record.empty())
    recorder.emplace(e, options.game.seed, options.scene, options.game.frameSeconds);
  if (std::optional<int> code = replaying ? startAsRecorded(game, recorded, err)
                                          : game.loadStartScene(options.scene, err))
    return *code;

  platform::InputRouter input(e);
  input.onDropCaches = [&renderer] { renderer.dropCaches(); };
  if (recorder) input.setObserver(&*recorder);
  std::optional<Replayer> replay;
  if (replaying) replay.emplace(e, input, recorded, std::cout);
  StepWatcher* watcher = recorder ? static_cast<StepWatcher*>(&*recorder)
                         : replay ? static_cast<StepWatcher*>(&*replay)
                                  : nullptr;
  platform::Gamepads pads(report);
  input.onControllerDevice = [&pads](const SDL_Event& event) { pads.handle(event); };
  platform::GyroSensor gyro(report);
  if (gyro.present()) input.setGyroSensor(gyro.id());
  platform::HapticPlayer haptics(pads, report);
  services.onVibrate = [&haptics](const engine::HapticPulse& p) { haptics.play(p); };
  WindowLoop loop(options,
                  {*window, audio, services, renderer, game, input, pads, haptics, replay, watcher},
                  replaying ? recorded.stepSeconds : options.game.frameSeconds);

  int code = 0;
  if (options.scriptGiven) {
    std::ifstream file;
    if (options.script != "-") {
      file.open(options.script);
      if (!file) {
        report("cannot read the script " + options.script);
        return 2;
      }
    }
    code = loop.runScript(options.script != "-" ? static_cast<std::istream&>(file) : std::cin);
  }
  loop.runFrames(code);
  code = endRun(loop, options, game, replay, recorder, report, code);
  e.log().echo = nullptr;
  services.onVibrate = nullptr;
  return code;
}

}  // namespace app
