#include "platform/gl_library.h"

#ifdef FPS_GL_ON_DEMAND
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#endif

namespace platform {

#ifdef FPS_GL_ON_DEMAND

namespace {

// GLVND's GL ES 2/3 library, the one pkg-config's glesv2 links elsewhere.
constexpr const char* kGlLibrary = "libGLESv2.so.2";

struct Opened {
  void* handle = nullptr;
  std::string error;
};

const Opened& opened() {
  static const Opened once = [] {
    Opened o;
    detail::openGlLibraryFile(kGlLibrary, o.handle, o.error);
    return o;
  }();
  return once;
}

}  // namespace

bool detail::openGlLibraryFile(const char* file, void*& handle, std::string& error) {
  // Kept open for the life of the process, as a linked library would be.
  handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (handle) return true;
  const char* why = dlerror();
  error = std::string("cannot open the OpenGL ES library ") + file + ": " + (why ? why : "unknown");
  return false;
}

bool openGlLibrary(std::string& error) {
  const Opened& o = opened();
  if (!o.handle) error = o.error;
  return o.handle != nullptr;
}

void* glEntry(const char* name) {
  const Opened& o = opened();
  void* f = o.handle ? dlsym(o.handle, name) : nullptr;
  if (!f) {
    std::fprintf(
        stderr, "fps-game: %s\n",
        o.handle ? (std::string("the OpenGL ES library has no ") + name).c_str() : o.error.c_str());
    std::abort();
  }
  return f;
}

#else

bool openGlLibrary(std::string&) {
  return true;
}

#endif

}  // namespace platform
