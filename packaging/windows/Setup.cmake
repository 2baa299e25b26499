# The Windows setup of both games, made with makensis (Debian's nsis) from TivaroGames.nsi.
#
#   include(packaging/windows/Setup.cmake)
#   tivaro_windows_setup(<target> BOXES <target or .exe> SNAKE <target or .exe> OUTPUT <folder>
#                        [VERSION <a.b.c.d>])
#
# adds <target> (built by default) that writes <folder>/TivaroGames-<version>-setup.exe and is
# made again when a program changes. VERSION defaults to the project's. The setup's full path is
# the target's property TIVARO_SETUP_FILE.
find_program(TIVARO_MAKENSIS makensis)

function(tivaro_windows_setup target)
  cmake_parse_arguments(ARG "" "BOXES;SNAKE;OUTPUT;VERSION" "" ${ARGN})
  if(NOT ARG_BOXES OR NOT ARG_SNAKE OR NOT ARG_OUTPUT)
    message(FATAL_ERROR "tivaro_windows_setup(${target}): BOXES, SNAKE and OUTPUT are required")
  endif()
  if(NOT TIVARO_MAKENSIS)
    message(FATAL_ERROR "The Windows setup needs makensis: apt-get install nsis")
  endif()
  if(NOT ARG_VERSION)
    set(ARG_VERSION ${PROJECT_VERSION})
  endif()
  if(NOT ARG_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "tivaro_windows_setup(${target}): VERSION must have four parts, not '${ARG_VERSION}'")
  endif()

  foreach(program BOXES SNAKE)
    if(TARGET ${ARG_${program}})
      set(${program}_FILE $<TARGET_FILE:${ARG_${program}}>)
    else()
      get_filename_component(${program}_FILE ${ARG_${program}} ABSOLUTE)
      set(ARG_${program} ${${program}_FILE})
    endif()
  endforeach()
  get_filename_component(output ${ARG_OUTPUT} ABSOLUTE)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/TivaroGames.nsi)
  set(setup ${output}/TivaroGames-${ARG_VERSION}-setup.exe)

  add_custom_command(
    OUTPUT ${setup}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output}
    # -WX: its warnings fail the build, as the compilers' do.
    COMMAND ${TIVARO_MAKENSIS} -WX -V2 -DBOXES_EXE=${BOXES_FILE} -DSNAKE_EXE=${SNAKE_FILE} -DOUTPUT_DIR=${output}
            -DVERSION=${ARG_VERSION} ${script}
    DEPENDS ${ARG_BOXES} ${ARG_SNAKE} ${script} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../../resources/cog_icon.ico
    COMMENT "Windows setup ${setup}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${setup})
  set_target_properties(${target} PROPERTIES TIVARO_SETUP_FILE ${setup})
endfunction()
