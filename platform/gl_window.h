// The game's window: SDL2 with an OpenGL ES 3.0 context, resizable, high-DPI aware.
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <string>

struct SDL_Window;

namespace platform {

class InputRouter;

class GlWindow {
 public:
  struct Config {
    std::string title = "FPS Mobile";
    int width = 1280, height = 720;  // points
  };

  // Starts SDL video, makes the window and its context; null with the reason in `error` when
  // there is no display or no OpenGL ES 3 (nothing is left started then).
  static std::unique_ptr<GlWindow> open(const Config& config, std::string& error);
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;
  ~GlWindow();

  glm::ivec2 pixelSize() const;  // the drawable, what GL renders
  glm::ivec2 pointSize() const;  // what mouse positions are in
  // Reads every waiting event into `input`, after telling it the window's current geometry.
  void pumpEvents(InputRouter& input);
  // Drops every waiting event (a replay takes its input from elsewhere); true when one asked the
  // game to end.
  bool dropEvents();
  void swap();
  bool vsync() const { return vsync_; }
  // Waits for the display at each swap, or not (a benchmark measures the frame, not the screen).
  void setVsync(bool on);
  // Hides the pointer and reports only its motion (mouse look), or gives it back.
  void setRelativeMouse(bool on);
  const std::string& glVersion() const { return version_; }

 private:
  GlWindow() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool vsync_ = false;
  bool relative_ = false;
  std::string version_;
};

}  // namespace platform
