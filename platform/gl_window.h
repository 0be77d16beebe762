// The game's window: SDL2 with an OpenGL ES 3.0 context, resizable, high-DPI aware.
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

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
  // Sleeps until an event comes (at most `ms` milliseconds), then reads it and every other waiting
  // one into `input`: the frame loop while the app is in the background.
  void waitForEvents(InputRouter& input, int ms);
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

  // Destroys the GL context and makes a new one for the same window, as a phone does when it
  // drops the context in the background: every GL object of the old one is gone. False with the
  // reason when the new one cannot be made (the window then has none).
  bool remakeContext(std::string& error);
  // True once after SDL made a new context itself (Android, coming back with the old one lost,
  // tells it by SDL_RENDER_DEVICE_RESET): what was made in the old one must be made again.
  bool takeContextReset();

 private:
  // One event: a context SDL made anew is noted here, everything else goes to the input.
  void handle(InputRouter& input, const SDL_Event& e);
  GlWindow() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool vsync_ = false;
  bool relative_ = false;
  bool contextReset_ = false;
  bool makeContext(std::string& error);
  std::string version_;
};

}  // namespace platform
