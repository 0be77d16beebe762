# Writes OUT: a definition of every GL ES 3.0 function that HEADER (GLES3/gl3.h) declares, each
# calling the system's libGLESv2 through a pointer looked up by name at its first call
# (platform/gl_library.h). The game then links no GL library, so a start that opens no window
# loads none; every function of the header is there, so the renderer calls GL as it always has.
#   cmake -DHEADER=.../GLES3/gl3.h -DOUT=.../gl_entry_points.cpp -P gl_entry_points.cmake
file(STRINGS "${HEADER}" prototypes REGEX "^GL_APICALL ")
list(LENGTH prototypes count)
if(count LESS 100)
  message(FATAL_ERROR "${HEADER} declares only ${count} GL functions in the form expected")
endif()
set(text "// Written by cmake/gl_entry_points.cmake from ${HEADER}; not edited by hand.\n")
string(APPEND text "#include <GLES3/gl3.h>\n\n#include \"platform/gl_library.h\"\n\nextern \"C\" {\n")
foreach(line IN LISTS prototypes)
  # The result type may end in '*' right before GL_APIENTRY ("const GLubyte *GL_APIENTRY").
  if(NOT line MATCHES "^GL_APICALL (.*[ *])GL_APIENTRY (gl[A-Za-z0-9_]+) \\((.*)\\);$")
    message(FATAL_ERROR "${HEADER}: not a prototype in the form expected: ${line}")
  endif()
  set(result "${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
  set(params "${CMAKE_MATCH_3}")
  # The call passes each parameter by its name, the last word of its declaration.
  set(args "")
  if(NOT params STREQUAL "void")
    string(REPLACE "," ";" param_list "${params}")
    foreach(param IN LISTS param_list)
      if(NOT param MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ ]*$")
        message(FATAL_ERROR "cannot name a parameter of ${name}: '${param}'")
      endif()
      list(APPEND args "${CMAKE_MATCH_1}")
    endforeach()
  endif()
  list(JOIN args ", " call)
  string(APPEND text "GL_APICALL ${result} GL_APIENTRY ${name}(${params}) {\n"
    "  static const auto entry = reinterpret_cast<decltype(&${name})>(platform::glEntry(\"${name}\"));\n"
    "  return entry(${call});\n}\n")
endforeach()
string(APPEND text "}\n")
file(WRITE "${OUT}.new" "${text}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
