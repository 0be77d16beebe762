# The game as a shared library with SDL_main as its entry: libmain.so, what Android's SDLActivity
# loads. The Android build always takes this branch; FPS_MAIN_LIBRARY takes it on the desktop too,
# beside fps-game, with a host program (fps-main-host) that loads it as the activity does, so that
# the tests can run the game through it.
option(FPS_MAIN_LIBRARY "Also build the game as libmain.so with its entry as SDL_main" OFF)
if(ANDROID OR FPS_MAIN_LIBRARY)
  # Every room ends up inside the shared library.
  set_target_properties(fps_maths fps_engine fps_package fps_platform fps_foundation fps_presentation
    fps_shop fps_frontend fps_missions fps_app PROPERTIES
    POSITION_INDEPENDENT_CODE ON)
  add_library(main SHARED ${CMAKE_CURRENT_SOURCE_DIR}/app/main.cpp)
  target_link_libraries(main PRIVATE fps_app)
  target_compile_definitions(main PRIVATE FPS_MAIN_LIBRARY)
  # A library that links: a missing symbol shows here, not when the phone loads it.
  target_link_options(main PRIVATE -Wl,--no-undefined)
endif()
if(FPS_MAIN_LIBRARY AND NOT ANDROID)
  add_executable(fps-main-host ${CMAKE_CURRENT_SOURCE_DIR}/tests/host/main_host.cpp)
  target_link_libraries(fps-main-host PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
  # The libraries the activity loads before the game's (by their sonames on this system).
  target_compile_definitions(fps-main-host PRIVATE
    FPS_HOST_PRELOAD="libSDL2-2.0.so.0","libSDL2_ttf-2.0.so.0")
endif()
