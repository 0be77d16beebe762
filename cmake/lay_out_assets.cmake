# Lays out the game's asset folder, the one root the game reads its files from (the desktop
# build's build/<preset>/assets, and an APK's assets):
#   scenes/*.json          the scene files
#   scenes/catalogue.txt   scene name, a tab, file name; one a line (packaged files cannot be listed)
#   fonts/DejaVuSans.ttf, fonts/DejaVuSans-Bold.ttf, fonts/LICENSE-DejaVu.txt
# Script mode, so that the build and scripts/build-android.sh lay it out the same way:
#   cmake -DSCENES_DIR=scenes -DFONT_DIR=/usr/share/fonts/truetype/dejavu \
#         -DFONT_LICENSE=/usr/share/doc/fonts-dejavu-core/copyright -DOUT=DIR -P lay_out_assets.cmake
cmake_minimum_required(VERSION 3.22)

foreach(var SCENES_DIR FONT_DIR FONT_LICENSE OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "lay_out_assets.cmake needs -D${var}=...")
  endif()
endforeach()

# The font and its licence come from Debian's fonts-dejavu-core.
foreach(f "${FONT_DIR}/DejaVuSans.ttf" "${FONT_DIR}/DejaVuSans-Bold.ttf" "${FONT_LICENSE}")
  if(NOT EXISTS "${f}")
    message(FATAL_ERROR "${f} is missing: install fonts-dejavu-core (scripts/setup.sh does)")
  endif()
endforeach()
file(MAKE_DIRECTORY "${OUT}/scenes" "${OUT}/fonts")
foreach(f DejaVuSans.ttf DejaVuSans-Bold.ttf)
  file(COPY_FILE "${FONT_DIR}/${f}" "${OUT}/fonts/${f}" ONLY_IF_DIFFERENT)
endforeach()
file(COPY_FILE "${FONT_LICENSE}" "${OUT}/fonts/LICENSE-DejaVu.txt" ONLY_IF_DIFFERENT)

# Every scene file under the name it declares; a file that declares none stops the build, since
# the game could not load it by name.
file(GLOB scene_files RELATIVE "${SCENES_DIR}" "${SCENES_DIR}/*.json")
list(SORT scene_files)
set(catalogue "")
set(seen "")
set(seen_files "")
foreach(f IN LISTS scene_files)
  if(f MATCHES "^[.]")
    continue()
  endif()
  file(READ "${SCENES_DIR}/${f}" text)
  string(JSON name ERROR_VARIABLE err GET "${text}" scene)
  if(err OR name STREQUAL "" OR name MATCHES "[\t\r\n]")
    message(FATAL_ERROR "${SCENES_DIR}/${f}: no usable \"scene\" name (${err})")
  endif()
  list(FIND seen "${name}" at)
  if(at GREATER -1)
    list(GET seen_files ${at} first)
    message(FATAL_ERROR "${SCENES_DIR}/${f}: scene \"${name}\" is defined by ${first} too")
  endif()
  list(APPEND seen "${name}")
  list(APPEND seen_files "${f}")
  file(COPY_FILE "${SCENES_DIR}/${f}" "${OUT}/scenes/${f}" ONLY_IF_DIFFERENT)
  string(APPEND catalogue "${name}\t${f}\n")
endforeach()
# Written only when it changes, so that nothing downstream rebuilds for nothing.
set(catalogue_file "${OUT}/scenes/catalogue.txt")
set(old "")
if(EXISTS "${catalogue_file}")
  file(READ "${catalogue_file}" old)
endif()
if(NOT old STREQUAL catalogue)
  file(WRITE "${catalogue_file}" "${catalogue}")
endif()
