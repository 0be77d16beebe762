#pragma once

#include <string>

namespace platform {

// The system's OpenGL ES library. On the Linux desktop the game links none: it is opened when a
// window is made, so a headless run or a start that shows no window never loads it (the GL
// functions the renderer calls look up their library entry at their first call). Elsewhere the
// library is linked and this is always there.
//
// Opens the library once; false, with the reason, when it cannot be opened.
bool openGlLibrary(std::string& error);

// The named function of the library, opened first if need be. A GL call that cannot reach its
// library ends the game with the reason on standard error: a draw has nothing to fall back on.
void* glEntry(const char* name);

#ifdef FPS_GL_ON_DEMAND
namespace detail {
// Opens `file` as the GL library (the tests name one that is not there); not cached.
bool openGlLibraryFile(const char* file, void*& handle, std::string& error);
}  // namespace detail
#endif

}  // namespace platform
