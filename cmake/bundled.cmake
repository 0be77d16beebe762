# The game's third-party libraries as CMake targets that every build links by the same names:
#
#   deps::bullet    Bullet's LinearMath, collision and dynamics
#   deps::sqlite3   SQLite
#   deps::sdl2      SDL2 (static)
#   deps::sdl2_ttf  SDL2_ttf on FreeType
#   deps::simdjson  simdjson, the scene files' parser (optional with the system's packages: without
#                   it scene files parse with nlohmann alone)
#
# With FPS_BUNDLED_DEPS off they are the system's packages (pkg-config). With it on they are
# compiled here from Debian's source packages, the sources an Android build compiles too:
# `scripts/setup.sh bundled` fetches the versions pinned in cmake/bundled-versions.txt into
# FPS_BUNDLED_SOURCES. A bundled build compiles Bullet with the same floating-point settings as
# the game and points its scalar functions at the game's portable ones (maths/), so that the
# physics gives the same bits on every CPU.

set(FPS_BUNDLED_SOURCES "${PROJECT_SOURCE_DIR}/third_party"
    CACHE PATH "Where scripts/setup.sh bundled unpacked the dependencies' sources")

if(NOT FPS_BUNDLED_DEPS)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
  pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
  pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
  foreach(pair bullet:BULLET sqlite3:SQLITE sdl2:SDL2 sdl2_ttf:SDL2_TTF)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 name)
    list(GET pair 1 module)
    add_library(fps_dep_${name} INTERFACE)
    target_link_libraries(fps_dep_${name} INTERFACE PkgConfig::${module})
    add_library(deps::${name} ALIAS fps_dep_${name})
  endforeach()
  find_package(simdjson QUIET)
  if(simdjson_FOUND)
    add_library(fps_dep_simdjson INTERFACE)
    target_link_libraries(fps_dep_simdjson INTERFACE simdjson::simdjson)
    add_library(deps::simdjson ALIAS fps_dep_simdjson)
  endif()
  return()
endif()

# Every pinned package must be there at its pinned version; a stale or missing one is named.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/bundled-versions.txt" pins REGEX "^[a-z]")
foreach(pin IN LISTS pins)
  string(REGEX MATCH "^([^ ]+) +([^ ]+)" _ "${pin}")
  set(name "${CMAKE_MATCH_1}")
  set(version "${CMAKE_MATCH_2}")
  set(stamp "${FPS_BUNDLED_SOURCES}/${name}/.fps-version")
  set(found "")
  if(EXISTS "${stamp}")
    file(STRINGS "${stamp}" found LIMIT_COUNT 1)
  endif()
  if(NOT found STREQUAL version)
    message(FATAL_ERROR "FPS_BUNDLED_DEPS needs ${name} ${version} in ${FPS_BUNDLED_SOURCES}/${name}"
                        " (found: '${found}'); run scripts/setup.sh bundled")
  endif()
  set(FPS_BUNDLED_DIR_${name} "${FPS_BUNDLED_SOURCES}/${name}")
endforeach()

enable_language(C)
# Static libraries that the Android build links into the game's shared library.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# The dependencies' own code is not ours to warn about.
set(fps_dep_quiet -w)

# --- SQLite: the single-file form that setup.sh generated from the source package.
set(sqlite_dir "${FPS_BUNDLED_DIR_sqlite3}/amalgamation")
add_library(fps_dep_sqlite3 STATIC "${sqlite_dir}/sqlite3.c")
target_include_directories(fps_dep_sqlite3 SYSTEM PUBLIC "${sqlite_dir}")
# No loadable extensions: the game never loads one, and a store file cannot ask for one.
target_compile_definitions(fps_dep_sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION)
target_compile_options(fps_dep_sqlite3 PRIVATE ${fps_dep_quiet})
find_package(Threads REQUIRED)
target_link_libraries(fps_dep_sqlite3 PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)
add_library(deps::sqlite3 ALIAS fps_dep_sqlite3)

# --- simdjson: the single-file form in the source package (singleheader/). It carries a kernel
# for each CPU family it knows (arm64's NEON one on a phone; on x86-64 those for AVX-512, AVX2 and
# SSE4.2) and the portable fallback, and picks one at the first parse; every kernel gives the same
# tree, numbers to the last bit included (each has the same correctly rounded number parser, and
# -ffp-contract=off reaches it too).
set(simdjson_dir "${FPS_BUNDLED_DIR_simdjson}/singleheader")
add_library(fps_dep_simdjson STATIC "${simdjson_dir}/simdjson.cpp")
target_include_directories(fps_dep_simdjson SYSTEM PUBLIC "${simdjson_dir}")
target_compile_options(fps_dep_simdjson PRIVATE ${fps_dep_quiet})
add_library(deps::simdjson ALIAS fps_dep_simdjson)

# --- Bullet: the three libraries the game uses, from its source tree.
set(bullet_src "${FPS_BUNDLED_DIR_bullet}/src")
file(GLOB_RECURSE bullet_srcs CONFIGURE_DEPENDS
  "${bullet_src}/LinearMath/*.cpp" "${bullet_src}/BulletCollision/*.cpp"
  "${bullet_src}/BulletDynamics/*.cpp")
add_library(fps_dep_bullet STATIC ${bullet_srcs})
target_include_directories(fps_dep_bullet SYSTEM PUBLIC "${bullet_src}")
# As Debian builds it: single precision, no task scheduler.
target_compile_definitions(fps_dep_bullet PRIVATE BT_INTERNAL_UPDATE_SERIALIZATION_STRUCTURES)
target_compile_options(fps_dep_bullet PRIVATE ${fps_dep_quiet})
# Bullet's btSin, btAtan2 and the rest call the C library's float functions; a forced header
# sends them (in Bullet and in every caller of its inline code) to the portable ones; the maths
# room gives its include folder.
target_compile_options(fps_dep_bullet PUBLIC
  "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/maths/bullet_scalar_math.h>")
target_link_libraries(fps_dep_bullet PUBLIC fps_maths)
add_library(deps::bullet ALIAS fps_dep_bullet)

# --- FreeType, for SDL2_ttf: no compressed fonts, no PNG glyphs, no shaping.
foreach(feature ZLIB BZIP2 PNG HARFBUZZ BROTLI)
  set(FT_DISABLE_${feature} ON CACHE BOOL "" FORCE)
endforeach()
set(SKIP_INSTALL_ALL ON)
add_subdirectory("${FPS_BUNDLED_DIR_freetype}" "${CMAKE_BINARY_DIR}/third_party/freetype" EXCLUDE_FROM_ALL)
target_compile_options(freetype PRIVATE ${fps_dep_quiet})

# --- SDL2, static. A cross build for a Linux board runs the game headless (under an emulator):
# no display or sound servers are compiled in there; the dummy and offscreen drivers are.
# On Android SDL's activity loads libSDL2.so before the game and finds its Java entry points
# there, so SDL is a shared library beside libmain.so; elsewhere it is linked in.
if(ANDROID)
  set(SDL_SHARED ON CACHE BOOL "" FORCE)
  set(SDL_STATIC OFF CACHE BOOL "" FORCE)
else()
  set(SDL_SHARED OFF CACHE BOOL "" FORCE)
  set(SDL_STATIC ON CACHE BOOL "" FORCE)
endif()
set(SDL_TEST OFF CACHE BOOL "" FORCE)
set(SDL2_DISABLE_SDL2MAIN ON CACHE BOOL "" FORCE)
set(SDL2_DISABLE_INSTALL ON CACHE BOOL "" FORCE)
set(SDL2_DISABLE_UNINSTALL ON CACHE BOOL "" FORCE)
set(SDL_LIBSAMPLERATE OFF CACHE BOOL "" FORCE)
if(CMAKE_CROSSCOMPILING AND NOT ANDROID)
  foreach(driver X11 WAYLAND KMSDRM RPI VIVANTE VULKAN ALSA JACK ESD PIPEWIRE PULSEAUDIO ARTS NAS
                 SNDIO DBUS IBUS)
    set(SDL_${driver} OFF CACHE BOOL "" FORCE)
  endforeach()
endif()
add_subdirectory("${FPS_BUNDLED_DIR_libsdl2}" "${CMAKE_BINARY_DIR}/third_party/sdl2" EXCLUDE_FROM_ALL)
add_library(fps_dep_sdl2 INTERFACE)
# The game includes <SDL.h>, as with the system's sdl2.pc.
target_include_directories(fps_dep_sdl2 SYSTEM INTERFACE
  "${CMAKE_BINARY_DIR}/third_party/sdl2/include/SDL2")
if(ANDROID)
  target_link_libraries(fps_dep_sdl2 INTERFACE SDL2::SDL2)
else()
  target_link_libraries(fps_dep_sdl2 INTERFACE SDL2::SDL2-static)
endif()
add_library(deps::sdl2 ALIAS fps_dep_sdl2)

# --- SDL2_ttf: one source file on FreeType and SDL2.
set(ttf_dir "${FPS_BUNDLED_DIR_libsdl2-ttf}")
add_library(fps_dep_sdl2_ttf STATIC "${ttf_dir}/SDL_ttf.c")
target_include_directories(fps_dep_sdl2_ttf SYSTEM PUBLIC "${ttf_dir}")
target_compile_options(fps_dep_sdl2_ttf PRIVATE ${fps_dep_quiet})
target_link_libraries(fps_dep_sdl2_ttf PRIVATE freetype PUBLIC fps_dep_sdl2)
add_library(deps::sdl2_ttf ALIAS fps_dep_sdl2_ttf)

# --- The C++ runtime, linked in. The system's libstdc++ is the biggest library the game would
# load at start and the one with the most symbols to bind: linking the runtime in takes a
# millisecond off every start. Programs only: a shared library (libmain.so) keeps the system's.
# Android links its own C++ runtime (android.cmake).
if(NOT ANDROID)
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-static-libstdc++;-static-libgcc>")
endif()
