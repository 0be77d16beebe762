# The asset folder the desktop game runs from: build/<preset>/assets (cmake/lay_out_assets.cmake
# says what is in it). The platform room reads it through SDL's files; its path is compiled in.
set(FPS_FONT_DIR "/usr/share/fonts/truetype/dejavu" CACHE PATH
    "Where DejaVuSans.ttf and DejaVuSans-Bold.ttf are (Debian's fonts-dejavu-core)")
set(FPS_FONT_LICENSE "/usr/share/doc/fonts-dejavu-core/copyright" CACHE FILEPATH
    "The font's licence, shipped beside it")
set(FPS_ASSET_DIR "${CMAKE_BINARY_DIR}/assets")

if(ANDROID)
  # The APK's assets are laid out for Gradle by scripts/build-android.sh, with the same script.
  set(fps_asset_root "")
else()
  file(GLOB fps_scene_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scenes/*.json)
  set(fps_asset_stamp "${FPS_ASSET_DIR}/scenes/catalogue.txt")
  add_custom_command(
    OUTPUT ${fps_asset_stamp}
    COMMAND ${CMAKE_COMMAND} -DSCENES_DIR=${CMAKE_CURRENT_SOURCE_DIR}/scenes
            -DFONT_DIR=${FPS_FONT_DIR} -DFONT_LICENSE=${FPS_FONT_LICENSE} -DOUT=${FPS_ASSET_DIR}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/lay_out_assets.cmake
    # The catalogue is rewritten only when it changes; the stamp's time is the folder's.
    COMMAND ${CMAKE_COMMAND} -E touch ${fps_asset_stamp}
    DEPENDS ${fps_scene_files} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/lay_out_assets.cmake
            ${CMAKE_CURRENT_SOURCE_DIR}/cmake/compact_json.py
            ${FPS_FONT_DIR}/DejaVuSans.ttf ${FPS_FONT_DIR}/DejaVuSans-Bold.ttf ${FPS_FONT_LICENSE}
    COMMENT "Laying out the asset folder ${FPS_ASSET_DIR}"
    VERBATIM)
  add_custom_target(fps_assets ALL DEPENDS ${fps_asset_stamp})

  # Everything that links the platform reads these assets, so they are laid out before it builds.
  add_dependencies(fps_platform fps_assets)
  set(fps_asset_root "${FPS_ASSET_DIR}")
endif()
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/platform/assets.cpp PROPERTIES
  COMPILE_DEFINITIONS "FPS_ASSET_ROOT=\"${fps_asset_root}\"")
