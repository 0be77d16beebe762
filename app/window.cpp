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

  Game game(replaying ? replayGameOptions(recorded, options.game) : options.game);
  engine::Engine& e = game.engine();
  for (const std::string& m : game.refusedSceneFiles()) report(m);
  e.setApp(&services);
  if (audio.isOpen()) e.audio().setBackend(&audio);
  // The developer log stays in memory for the driver's `log`; on standard error only if asked.
  if (options.verbose) e.log().echo = [report](const std::string& line) { report("log: " + line); };
  glm::ivec2 pixels = window->pixelSize();
  e.screen() = {pixels.x, pixels.y};
  std::optional<PlayRecorder> recorder;
  if (!options.record.empty())
    recorder.emplace(e, options.game.seed, options.scene, options.game.frameSeconds);
  if (std::optional<int> code = replaying ? startAsRecorded(game, recorded, err)
                                          : game.loadStartScene(options.scene, err))
    return *code;
  // What the store has to tell the player: a store set aside, for the first seconds of play;
  // progress that is not being saved (no folder to save in, a full disk, another copy of the
  // game), for as long as that lasts. It is on standard error too.
  engine::StoreNoticeShown storeNotice;
  const std::string noFolder = game.noFolderNotice();
  std::string noticeShown;
  const auto opened = std::chrono::steady_clock::now();

  platform::InputRouter input(e);
  input.onDropCaches = [&renderer] { renderer.dropCaches(); };
  if (recorder) input.setObserver(&*recorder);
  std::optional<Replayer> replay;
  if (replaying) replay.emplace(e, input, recorded, std::cout);
  // Around each step: the recorder or the replayer, if either.
  StepWatcher* watcher = recorder ? static_cast<StepWatcher*>(&*recorder)
                         : replay ? static_cast<StepWatcher*>(&*replay)
                                  : nullptr;
  platform::Gamepads pads(report);
  input.onControllerDevice = [&pads](const SDL_Event& event) { pads.handle(event); };
  platform::GyroSensor gyro(report);
  if (gyro.present()) input.setGyroSensor(gyro.id());
  platform::HapticPlayer haptics(pads, report);
  services.onVibrate = [&haptics](const engine::HapticPulse& p) { haptics.play(p); };
  engine::RealClock clock;
  SimulationSteps steps(replaying ? recorded.stepSeconds : options.game.frameSeconds);
  bool released = false;  // the player took the mouse back with Tab
  uint64_t scene = e.sceneGeneration();
  bool closed = false;

  // --bench-frames: vsync off, each frame timed to its end on the GPU, no sleeping.
  const bool bench = options.benchFrames > 0;
  if (bench) window->setVsync(false);
  std::vector<double> frameMs;
  frameMs.reserve(static_cast<size_t>(std::max(options.benchFrames, 0)));
  bool timing = false;  // past the warm-up
  int framesDrawn = 0;
  bool contextRemade = false;  // SDL made a new context; the renderer's GL objects are to rebuild

  // One frame: events, the game, the picture. Returns its length in (wall-clock) seconds.
  auto frame = [&]() -> double {
    auto started = std::chrono::steady_clock::now();
    // Which way round the phone is held turns the gyroscope's axes.
    input.setOrientation(SDL_GetDisplayOrientation(0));
    if (replay) {
      if (window->dropEvents() || replay->finished()) closed = true;
    } else {
      window->pumpEvents(input);
    }
    if (window->takeContextReset()) {
      // A new context: everything the renderer had in the old one is gone with it. It is built
      // again in the new one once the app is in the foreground, where GL calls are allowed.
      renderer.abandonGl();
      contextRemade = true;
    }
    if (pads.gyro()) e.input().gyroPresent = true;
    haptics.update();
    if (closed || input.quitRequested()) {
      closed = true;
      return 0;
    }
    if (input.takeBackground()) audio.setPaused(true);
    if (input.takeForeground()) audio.setPaused(false);
    if (input.inBackground()) {
      // No GL call until the app comes back (a phone has put the context away): the game stands
      // still and the loop sleeps on events.
      window->waitForEvents(input, 100);
      if (input.quitRequested()) closed = true;
      // The time slept, so that a script's `seconds` still ends while the game stands still.
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    if (contextRemade) {
      contextRemade = false;
      renderer.restoreGl();
    }

    if (e.sceneGeneration() != scene) {
      scene = e.sceneGeneration();
      released = false;
    }
    bool player = playerInControl(e) && e.time().timeScale > 0;
    // Tab frees the mouse (for the desktop) or takes it back; a player on a touch screen never
    // has it captured.
    if (input.takeCaptureToggle() && player) released = input.captured();
    if (input.takeClickOnNothing() && player) released = false;
    bool capture = player && !released && !input.touchSeen();
    window->setRelativeMouse(capture && !replay);
    if (!replay) input.setCaptured(capture);  // a replay's capture is the recording's

    // The phone's cutout and rounded corners, as its window insets last said.
    if (engine::SafeArea area; platform::takePostedSafeArea(area)) e.input().safeArea = area;
    // The player's frame cap and render scale, read each frame so a change shows at once.
    FramePacing pacing = FramePacing::of(e.store());
    pixels = window->pixelSize();
    if (pixels.x > 0 && pixels.y > 0) e.screen() = {pixels.x, pixels.y, pacing.renderScale};
    // The game in fixed steps: --dt's one a frame, else as many as the wall clock asks.
    const double dt = options.fixedStep ? steps.step() : clock.nextFrameSeconds();
    const int stepsNow = options.fixedStep ? 1 : steps.take(dt);
    for (int i = 0; i < stepsNow; ++i) {
      // The look input and one-frame taps belong to the first step that runs after them.
      if (i > 0) input.beginFrame();
      if (watcher) watcher->beforeStep();
      e.advance(steps.step());
      if (watcher) watcher->afterStep();
    }
    services.applySleepTimeout();
    std::string notice = storeNotice.at(
        e.store(),
        std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count());
    if (!noFolder.empty()) notice = notice.empty() ? noFolder : noFolder + "; " + notice;
    if (notice != noticeShown) renderer.setNotice(noticeShown = notice);
    renderer.setPressedButton(input.pressedButton());
    renderer.render(e, pixels);
    if (bench) renderer.finish();  // the frame's cost, not only the cost of queueing it
    window->swap();
    ++framesDrawn;
    // Input of a frame that ran no step waits for the next one.
    if (stepsNow > 0) input.beginFrame();

    auto spent = std::chrono::steady_clock::now() - started;
    if (bench) {
      if (timing) frameMs.push_back(std::chrono::duration<double, std::milli>(spent).count());
    } else if (!options.fixedStep && spent < pacing.shortestFrame) {
      std::this_thread::sleep_for(pacing.shortestFrame - spent);
    }
    return dt;
  };

  auto writeShot = [&](const std::string& file, std::string& why) {
    if (input.inBackground()) {
      why = "the app is in the background, where nothing may be drawn";
      return false;
    }
    // Drawn once more from the present state: after a swap the back buffer holds nothing defined.
    pixels = window->pixelSize();
    renderer.render(e, pixels);
    std::vector<uint8_t> rgb = renderer.readPixels(pixels);
    return platform::writePng(file, rgb.data(), pixels.x, pixels.y, 3, why);
  };

  int code = 0;
  if (options.scriptGiven) {
    // The driver's commands between frames; `frames` and `seconds` run frames of this window.
    std::ifstream file;
    std::istream* script = &std::cin;
    if (options.script != "-") {
      file.open(options.script);
      if (!file) {
        report("cannot read the script " + options.script);
        return 2;
      }
      script = &file;
    }
    Driver driver(e, options.game.frameSeconds, &input);
    driver.setFrameStep(
        [&] {
          double dt = frame();
          if (closed) e.app().quitRequested = true;
          return dt;
        },
        options.fixedStep);
    driver.addCommand("context lose", [&](Driver&, const std::string& rest) {
      if (!trim(rest).empty()) return Driver::error("context lose takes no argument");
      std::string why;
      renderer.abandonGl();
      if (!window->remakeContext(why)) return Driver::error("no new GL context: " + why);
      return renderer.restoreGl() ? std::string("ok")
                                  : Driver::error("the renderer cannot be built again");
    });
    driver.addCommand("screenshot", [&](Driver&, const std::string& rest) {
      std::string path(trim(rest)), why;
      if (path.empty()) return Driver::error("screenshot needs a file name");
      return writeShot(path, why) ? std::string("ok") : Driver::error("no screenshot: " + why);
    });
    driver.addCommand("drawn", [&](Driver&, const std::string& rest) {
      if (!trim(rest).empty()) return Driver::error("drawn takes no argument");
      return std::to_string(framesDrawn);
    });
    code = driver.run(*script, std::cout, options.strict);
  }
  auto running = [&] { return code == 0 && !closed && !e.app().quitRequested; };
  if (bench) {
    // After the script, if any (it may set the scene up): a warm-up, then the measured frames.
    for (int n = 0; running() && n < warmUpFrames(options.benchFrames); ++n) frame();
    timing = true;
    for (int n = 0; running() && n < options.benchFrames; ++n) frame();
    std::cout << benchLine(e.scene() ? e.scene()->name() : options.scene, window->pixelSize(),
                           frameMs, renderer.stats())
              << std::endl;
  } else if (!options.scriptGiven) {
    for (int n = 0; (options.frames == 0 || n < options.frames) && running(); ++n) frame();
  } else {
    // `--frames N` still runs its frames after the script, e.g. to let a screen settle.
    for (int n = 0; n < options.frames && running(); ++n) frame();
  }

  if (!options.screenshot.empty()) {
    std::string why;
    if (!writeShot(options.screenshot, why)) {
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
  e.log().echo = nullptr;
  services.onVibrate = nullptr;
  return code;
}

}  // namespace app
