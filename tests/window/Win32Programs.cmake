# Small Windows programs for the tests that run under Wine, cross-compiled
# with Debian's mingw-w64 (g++-mingw-w64-x86-64), linked statically so that
# a lone .exe runs in any prefix.
find_program(TIVARO_MINGW_CXX x86_64-w64-mingw32-g++)

# tivaro_win32_program(<target> OUTPUT <exe> SOURCE <cpp> [CONSOLE] [DEFINES <d>...] [LIBS <l>...]
#                      [INCLUDES <dir>...] [DEPENDS <file>...])
# DEPENDS: files the source includes, which rebuild it when they change.
function(tivaro_win32_program target)
  cmake_parse_arguments(ARG "CONSOLE" "OUTPUT;SOURCE" "DEFINES;LIBS;INCLUDES;DEPENDS" ${ARGN})
  if(ARG_CONSOLE)
    set(subsystem -mconsole)
  else()
    set(subsystem -mwindows)
  endif()
  list(TRANSFORM ARG_DEFINES PREPEND -D)
  list(TRANSFORM ARG_LIBS PREPEND -l)
  list(TRANSFORM ARG_INCLUDES PREPEND -I)
  get_filename_component(source ${ARG_SOURCE} ABSOLUTE)
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${TIVARO_MINGW_CXX} -std=c++20 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
            -Werror -finput-charset=UTF-8 ${ARG_DEFINES} ${ARG_INCLUDES} -static -municode ${subsystem} ${source} -o ${ARG_OUTPUT}
            ${ARG_LIBS}
    DEPENDS ${source} ${ARG_DEPENDS}
    COMMENT "Cross-compiling ${ARG_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${ARG_OUTPUT})
endfunction()
