#include "platform/gl_window.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/gl_library.h"
#include "platform/input.h"

namespace platform {

namespace {

// SDL falls back to video drivers that show nothing (offscreen, dummy): a window there would run
// unseen and never be closed. They are used only when asked for by name in SDL_VIDEODRIVER.
bool showsNothing(const char* driver) {
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                    std::strcmp(driver, "evdev") == 0);
}

}  // namespace

std::unique_ptr<GlWindow> GlWindow::open(const Config& config, std::string& error) {
  // The Android back button arrives as a key instead of closing the app.
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  // The game holds landscape, either way up.
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);  // also set by SDL_VIDEODRIVER
  bool named = asked && *asked;
#if defined(__linux__) && !defined(__ANDROID__)
  // Saves SDL's probing (and the display libraries' own complaints) when there is plainly none.
  if (!named && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return nullptr;
  }
#endif
  if (!openGlLibrary(error)) return nullptr;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  if (!named && showsNothing(SDL_GetCurrentVideoDriver())) {
    error = std::string("no display (SDL found only its ") + SDL_GetCurrentVideoDriver() +
            " video driver)";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    return nullptr;
  }
  std::unique_ptr<GlWindow> w(new GlWindow());
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  w->window_ = SDL_CreateWindow(
      config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
      config.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w->window_) {
    error = std::string("cannot make the window: ") + SDL_GetError();
    return nullptr;
  }
  if (!w->makeContext(error)) return nullptr;
  w->vsync_ = SDL_GL_SetSwapInterval(1) == 0;
  return w;
}

bool GlWindow::makeContext(std::string& error) {
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    error = std::string("no OpenGL ES 3.0 context: ") + SDL_GetError();
    return false;
  }
  if (SDL_GL_MakeCurrent(window_, context_) != 0) {
    error = std::string("cannot use the OpenGL ES context: ") + SDL_GetError();
    return false;
  }
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  version_ = version ? version : "";
  if (version_.rfind("OpenGL ES 3", 0) != 0) {
    error = "OpenGL ES 3.0 is needed, the context is " +
            (version_.empty() ? std::string("unknown") : version_);
    return false;
  }
  return true;
}

bool GlWindow::remakeContext(std::string& error) {
  SDL_GL_MakeCurrent(window_, nullptr);
  if (context_) SDL_GL_DeleteContext(context_);
  context_ = nullptr;
  if (!makeContext(error)) return false;
  // The swap interval belongs to the context.
  SDL_GL_SetSwapInterval(vsync_ ? 1 : 0);
  return true;
}

bool GlWindow::takeContextReset() {
  bool reset = contextReset_;
  contextReset_ = false;
  return reset;
}

GlWindow::~GlWindow() {
  if (relative_) SDL_SetRelativeMouseMode(SDL_FALSE);
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

glm::ivec2 GlWindow::pixelSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

glm::ivec2 GlWindow::pointSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {w, h};
}

void GlWindow::pumpEvents(InputRouter& input) {
  input.setGeometry(pointSize(), pixelSize());
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(input, e);
  // What the life cycle was told on another thread (low memory on a phone) is done here.
  input.lifecycle().runPending();
}

void GlWindow::waitForEvents(InputRouter& input, int ms) {
  input.setGeometry(pointSize(), pixelSize());
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, ms)) handle(input, e);
  pumpEvents(input);
}

void GlWindow::handle(InputRouter& input, const SDL_Event& e) {
  if (e.type == SDL_RENDER_DEVICE_RESET) {
    // SDL already made the new context current; the old one's handle is stale.
    if (SDL_GLContext current = SDL_GL_GetCurrentContext()) context_ = current;
    contextReset_ = true;
    return;
  }
  input.handle(e);
}

bool GlWindow::dropEvents() {
  bool quit = false;
  SDL_Event e;
  while (SDL_PollEvent(&e))
    quit = quit || e.type == SDL_QUIT || e.type == SDL_APP_TERMINATING ||
           (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE);
  return quit;
}

void GlWindow::swap() {
  SDL_GL_SwapWindow(window_);
}

void GlWindow::setRelativeMouse(bool on) {
  if (on == relative_) return;
  relative_ = on;
  // Refused by some systems (a remote display); the look then works while the pointer is free.
  SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

void GlWindow::setVsync(bool on) {
  vsync_ = SDL_GL_SetSwapInterval(on ? 1 : 0) == 0 && on;
}

}  // namespace platform
