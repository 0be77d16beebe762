# Lays out the game's asset folder, the one root the game reads its files from (the desktop
# build's build/<preset>/assets, and an APK's assets):
#   scenes/*.json          the scene files, without the whitespace between their tokens when
#                          python3 is there (cmake/compact_json.py; else as they are)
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
set(laid_out "")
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
  list(APPEND laid_out "${SCENES_DIR}/${f}")
  string(APPEND catalogue "${name}\t${f}\n")
endforeach()
# The game reads every byte of a scene file it loads; the indentation is for people.
find_program(FPS_PYTHON3 python3)
if(FPS_PYTHON3 AND laid_out)
  execute_process(COMMAND "${FPS_PYTHON3}" "${CMAKE_CURRENT_LIST_DIR}/compact_json.py"
                          "${OUT}/scenes" ${laid_out} RESULT_VARIABLE compacted)
  if(NOT compacted EQUAL 0)
    message(FATAL_ERROR "compact_json.py could not lay out the scene files")
  endif()
else()
  foreach(path IN LISTS laid_out)
    get_filename_component(f "${path}" NAME)
    file(COPY_FILE "${path}" "${OUT}/scenes/${f}" ONLY_IF_DIFFERENT)
  endforeach()
endif()
# Written only when it changes, so that nothing downstream rebuilds for nothing.
set(catalogue_file "${OUT}/scenes/catalogue.txt")
set(old "")
if(EXISTS "${catalogue_file}")
  file(READ "${catalogue_file}" old)
endif()
if(NOT old STREQUAL catalogue)
  file(WRITE "${catalogue_file}" "${catalogue}")
endif()
