// The GL library opened on demand: a library that is not there is refused with its name and the
// loader's reason (the window then says so and the headless runner starts), and the real one
// gives the entry points the renderer's calls go to.
#include "platform/gl_library.h"

#include <GLES3/gl3.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

#ifdef FPS_GL_ON_DEMAND

TEST(GlLibrary, AMissingLibraryIsRefusedWithItsNameAndTheReason) {
  void* handle = reinterpret_cast<void*>(1);
  std::string error;
  EXPECT_FALSE(platform::detail::openGlLibraryFile("libfps-no-such-gl.so.2", handle, error));
  EXPECT_EQ(handle, nullptr);
  EXPECT_NE(error.find("cannot open the OpenGL ES library libfps-no-such-gl.so.2: "),
            std::string::npos)
      << error;
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(GlLibrary, TheSystemsLibraryGivesItsOwnFunctionsAndCallsReachThem) {
  std::string error;
  if (!platform::openGlLibrary(error)) GTEST_SKIP() << error;
  void* library = dlopen("libGLESv2.so.2", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr) << "opened, so already loaded";
  // The library's own functions, not the game's definitions of the same names.
  for (const char* name : {"glClear", "glGetString", "glGetIntegeri_v", "glMapBufferRange"})
    EXPECT_EQ(platform::glEntry(name), dlsym(library, name)) << name;
  dlclose(library);
  // Without a context GLVND's functions do nothing and report no error: the call got through.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(GlLibraryDeathTest, AFunctionTheLibraryLacksEndsTheGameSayingWhich) {
  std::string error;
  if (!platform::openGlLibrary(error)) GTEST_SKIP() << error;
  EXPECT_DEATH(platform::glEntry("glFpsNoSuchFunction"),
               "fps-game: the OpenGL ES library has no glFpsNoSuchFunction");
}

#else

TEST(GlLibrary, IsLinked) {
  std::string error;
  EXPECT_TRUE(platform::openGlLibrary(error));
}

#endif

}  // namespace
