# The Android build: Gradle's externalNativeBuild runs this tree's CMake with the NDK's toolchain
# (android/app/jni/CMakeLists.txt). There is no pkg-config there. Bullet, SQLite, SDL2 and
# SDL2_ttf are the deps:: targets cmake/bundled.cmake compiles from the pinned sources (fetched by
# `scripts/setup.sh bundled`); the two header-only libraries must be found as CMake packages
# (pass their folders in CMAKE_PREFIX_PATH, or add them as targets before this tree):
#   nlohmann_json::nlohmann_json    glm::glm
# OpenGL ES 3, EGL, the log and the native window come from the NDK.
set(FPS_BUILD_TESTS OFF CACHE BOOL "The test suites (not on Android)" FORCE)
set(FPS_BUILD_BENCH OFF CACHE BOOL "The benchmarks (not on Android)" FORCE)

set(fps_missing "")
foreach(pkg nlohmann_json glm)
  if(NOT TARGET ${pkg}::${pkg})
    find_package(${pkg} QUIET)
  endif()
  if(NOT TARGET ${pkg}::${pkg})
    list(APPEND fps_missing "${pkg}::${pkg}")
  endif()
endforeach()
if(fps_missing)
  string(REPLACE ";" ", " fps_missing "${fps_missing}")
  message(FATAL_ERROR "The Android build needs the header-only libraries as CMake targets; "
          "missing: ${fps_missing} (docs/android.md says where they come from)")
endif()

# The platform room links the window's GL under the name the desktop's pkg-config gives it.
add_library(PkgConfig::GLES INTERFACE IMPORTED)
set_target_properties(PkgConfig::GLES PROPERTIES INTERFACE_LINK_LIBRARIES "GLESv3;EGL;log;android")
find_package(Threads REQUIRED)
