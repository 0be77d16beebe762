#include "app/window.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <ostream>
#include <thread>

#include "app/driver_text.h"
#include "app/game.h"
#include "app/window_script.h"
#include "engine/engine.h"
#include "fps/player_controller.h"
#include "platform/app_services.h"
#include "platform/gl_window.h"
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
  e.log().echo = [report](const std::string& line) { report("log: " + line); };
  glm::ivec2 pixels = window->pixelSize();
  e.screen() = {pixels.x, pixels.y};
  if (std::optional<int> code = game.loadStartScene(options.scene, err)) return *code;
  if (options.script != "-" &&
      !runWindowScript(e, options.script, options.game.frameSeconds, options.strict, std::cout, err))
    return 1;

  platform::InputRouter input(e);
  engine::RealClock clock;
  bool released = false;  // the player took the mouse back with Tab
  uint64_t scene = e.sceneGeneration();
  // Without vsync a frame still takes at least this long, so that an idle menu does not spin.
  const auto shortestFrame = std::chrono::microseconds(1000000 / 240);

  for (int frame = 0; options.frames == 0 || frame < options.frames; ++frame) {
    auto started = std::chrono::steady_clock::now();
    input.beginFrame();
    window->pumpEvents(input);
    if (input.quitRequested() || e.app().quitRequested) break;

    if (e.sceneGeneration() != scene) {
      scene = e.sceneGeneration();
      released = false;
    }
    bool player = playerInControl(e) && e.time().timeScale > 0;
    // Tab frees the mouse (for the desktop) or takes it back.
    if (input.takeCaptureToggle() && player) released = input.captured();
    if (input.takeClickOnNothing() && player) released = false;
    bool capture = player && !released;
    window->setRelativeMouse(capture);
    input.setCaptured(capture);

    pixels = window->pixelSize();
    if (pixels.x > 0 && pixels.y > 0) e.screen() = {pixels.x, pixels.y};
    e.advance(clock.nextFrameSeconds());
    services.applySleepTimeout();
    renderer.render(e, pixels);
    window->swap();
    if (e.app().quitRequested) break;

    auto spent = std::chrono::steady_clock::now() - started;
    if (spent < shortestFrame) std::this_thread::sleep_for(shortestFrame - spent);
  }

  int code = 0;
  if (!options.screenshot.empty()) {
    // Drawn once more from the final state: after a swap the back buffer holds nothing defined.
    pixels = window->pixelSize();
    renderer.render(e, pixels);
    std::vector<uint8_t> rgb = renderer.readPixels(pixels);
    std::string why;
    if (!platform::writePng(options.screenshot, rgb.data(), pixels.x, pixels.y, 3, why)) {
      report("no screenshot: " + why);
      code = 1;
    }
  }
  game.commit();
  e.log().echo = nullptr;
  return code;
}

}  // namespace app
