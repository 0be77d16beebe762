# The Android build: Gradle's externalNativeBuild runs this tree's CMake with the NDK's toolchain
# (android/app/jni/CMakeLists.txt). There is no pkg-config there: every dependency is a CMake target
# built from source in the same build, made before this file is included (by the build's option
# that builds the dependencies from source; docs/android.md). Expected:
#   SDL2::SDL2 or SDL2            SDL2_ttf::SDL2_ttf or SDL2_ttf (with FreeType)
#   BulletDynamics, BulletCollision, LinearMath
#   SQLite::SQLite3 or sqlite3    nlohmann_json::nlohmann_json    glm::glm
# They reach the rooms under the names the desktop's pkg-config gives them, so that nothing else
# in the build tells the two apart. OpenGL ES 3, EGL, the log and the native window come from the
# NDK.
set(FPS_BUILD_TESTS OFF CACHE BOOL "The test suites (not on Android)" FORCE)
set(FPS_BUILD_BENCH OFF CACHE BOOL "The benchmarks (not on Android)" FORCE)

set(fps_missing "")
function(fps_first_target out)
  foreach(candidate ${ARGN})
    if(TARGET ${candidate})
      set(${out} ${candidate} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  string(REPLACE ";" " or " names "${ARGN}")
  set(fps_missing "${fps_missing} ${names};" PARENT_SCOPE)
endfunction()

fps_first_target(fps_sdl2 SDL2::SDL2 SDL2)
fps_first_target(fps_sdl2_ttf SDL2_ttf::SDL2_ttf SDL2_ttf)
fps_first_target(fps_sqlite SQLite::SQLite3 sqlite3)
foreach(t BulletDynamics BulletCollision LinearMath nlohmann_json::nlohmann_json glm::glm)
  fps_first_target(found ${t})
endforeach()
if(fps_missing)
  string(REGEX REPLACE ";$" "" fps_missing "${fps_missing}")
  string(REPLACE ";" "," fps_missing "${fps_missing}")
  message(FATAL_ERROR "The Android build needs its dependencies as CMake targets built from "
          "source; missing:${fps_missing} (docs/android.md says where they come from)")
endif()

function(fps_forward name)
  add_library(${name} INTERFACE IMPORTED)
  set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()
fps_forward(PkgConfig::BULLET BulletDynamics BulletCollision LinearMath)
fps_forward(PkgConfig::SQLITE ${fps_sqlite})
fps_forward(PkgConfig::SDL2 ${fps_sdl2})
fps_forward(PkgConfig::SDL2_TTF ${fps_sdl2_ttf})
fps_forward(PkgConfig::GLES GLESv3 EGL log android)
find_package(Threads REQUIRED)
