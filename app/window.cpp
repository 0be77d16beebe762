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
#include "engine/engine.h"
#include "fps/player_controller.h"
#include "platform/app_services.h"
#include "platform/gamepads.h"
#include "platform/gl_window.h"
#include "platform/gyro.h"
#include "platform/haptics.h"
#include "platform/input.h"
#include "platform/png.h"
#include "platform/renderer.h"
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
                "(%d shapes in %d draws, %d widgets)",
                scene.c_str(), pixels.x, pixels.y, ms.size(), rank(0.5), rank(0.99),
                total > 0 ? 1000.0 * static_cast<double>(ms.size()) / total : 0.0, drawn.instances,
                drawn.drawCalls, drawn.widgets);
  return line;
}

}  // namespace

std::optional<int> runWindow(const RunOptions& options, std::ostream& err, std::string& whyNot) {
  auto report = [&err](const std::string& line) {
    err << "fps-game: " << line << '\n' << std::flush;
  };

  // Declared in the order they must outlive each other: the engine (inside the game) still calls
  // the audio and the services while its scene is torn down, and everything drawn needs the
  // window's context.
  std::unique_ptr<platform::GlWindow> window =
      platform::GlWindow::open({"FPS Mobile", options.width, options.height}, whyNot);
  if (!window) return std::nullopt;

  platform::SdlAudio audio;
  std::string audioWhy;
  if (!audio.open(audioWhy)) report("no sound device (" + audioWhy + "); playing silent");
  platform::SdlAppServices services(report);
  platform::Renderer renderer(report);
  renderer.init();

  Game game(options.game);
  engine::Engine& e = game.engine();
  for (const std::string& m : game.refusedSceneFiles()) report(m);
  e.setApp(&services);
  if (audio.isOpen()) e.audio().setBackend(&audio);
  // The developer log stays in memory for the driver's `log`; on standard error only if asked.
  if (options.verbose) e.log().echo = [report](const std::string& line) { report("log: " + line); };
  glm::ivec2 pixels = window->pixelSize();
  e.screen() = {pixels.x, pixels.y};
  if (std::optional<int> code = game.loadStartScene(options.scene, err)) return *code;
  // What the store has to tell the player (progress that will not be saved, a store set aside)
  // stays on screen for the first seconds of play, as well as on standard error.
  renderer.setNotice(e.store().notice());
  const auto noticeUntil = std::chrono::steady_clock::now() + std::chrono::seconds(12);

  platform::InputRouter input(e);
  platform::Gamepads pads(report);
  input.onControllerDevice = [&pads](const SDL_Event& event) { pads.handle(event); };
  platform::GyroSensor gyro(report);
  if (gyro.present()) input.setGyroSensor(gyro.id());
  platform::HapticPlayer haptics(pads, report);
  services.onVibrate = [&haptics](const engine::HapticPulse& p) { haptics.play(p); };
  engine::RealClock clock;
  bool released = false;  // the player took the mouse back with Tab
  uint64_t scene = e.sceneGeneration();
  bool closed = false;

  // --bench-frames: vsync off, each frame timed to its end on the GPU, no sleeping.
  const bool bench = options.benchFrames > 0;
  if (bench) window->setVsync(false);
  std::vector<double> frameMs;
  frameMs.reserve(static_cast<size_t>(std::max(options.benchFrames, 0)));
  bool timing = false;  // past the warm-up

  // One frame: events, the game, the picture. Returns its length in seconds.
  auto frame = [&]() -> double {
    auto started = std::chrono::steady_clock::now();
    // Which way round the phone is held turns the gyroscope's axes.
    input.setOrientation(SDL_GetDisplayOrientation(0));
    window->pumpEvents(input);
    if (pads.gyro()) e.input().gyroPresent = true;
    haptics.update();
    if (input.quitRequested()) {
      closed = true;
      return 0;
    }
    if (input.takeBackground()) audio.setPaused(true);
    if (input.takeForeground()) audio.setPaused(false);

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
    window->setRelativeMouse(capture);
    input.setCaptured(capture);

    // The player's frame cap and render scale, read each frame so a change shows at once.
    FramePacing pacing = FramePacing::of(e.store());
    pixels = window->pixelSize();
    if (pixels.x > 0 && pixels.y > 0) e.screen() = {pixels.x, pixels.y, pacing.renderScale};
    double dt = options.fixedStep ? options.game.frameSeconds : clock.nextFrameSeconds();
    e.advance(dt);
    services.applySleepTimeout();
    if (started > noticeUntil) renderer.setNotice("");
    renderer.setPressedButton(input.pressedButton());
    renderer.render(e, pixels);
    if (bench) renderer.finish();  // the frame's cost, not only the cost of queueing it
    window->swap();
    // The look input and one-frame taps belong to the frame just run.
    input.beginFrame();

    auto spent = std::chrono::steady_clock::now() - started;
    if (bench) {
      if (timing) frameMs.push_back(std::chrono::duration<double, std::milli>(spent).count());
    } else if (!options.fixedStep && spent < pacing.shortestFrame) {
      std::this_thread::sleep_for(pacing.shortestFrame - spent);
    }
    return dt;
  };

  auto writeShot = [&](const std::string& file, std::string& why) {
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
    driver.addCommand("screenshot", [&](Driver&, const std::string& rest) {
      std::string path(trim(rest)), why;
      if (path.empty()) return Driver::error("screenshot needs a file name");
      return writeShot(path, why) ? std::string("ok") : Driver::error("no screenshot: " + why);
    });
    code = driver.run(*script, std::cout, options.strict);
  }
  auto running = [&] { return code == 0 && !closed && !e.app().quitRequested; };
  if (bench) {
    // After the script, if any (it may set the scene up): a warm-up, then the measured frames.
    for (int n = 0; running() && n < warmUpFrames(options.benchFrames); ++n) frame();
    timing = true;
    for (int n = 0; running() && n < options.benchFrames; ++n) frame();
    std::cout << benchLine(options.scene, window->pixelSize(), frameMs, renderer.stats())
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
  game.commit();
  e.log().echo = nullptr;
  services.onVibrate = nullptr;
  return code;
}

}  // namespace app
