# The Windows setup of both games, made with makensis (Debian's nsis) from TivaroGames.nsi.
#
#   include(packaging/windows/Setup.cmake)
#   tivaro_windows_setup(<target> BOXES <target or .exe> SNAKE <target or .exe> OUTPUT <folder>
#                        [VERSION <a.b.c.d>])
#
# adds <target> (built by default) that writes <folder>/TivaroGames-<version>-setup.exe and is
# made again when a program changes. VERSION defaults to the project's. The setup's full path is
# the target's property TIVARO_SETUP_FILE.
#
# makensis stores each packed file's modification time, so the programs are packed from copies
# dated at SOURCE_DATE_EPOCH (from the environment, else the last commit's time, else the
# release date): two builds of one commit give the same setup, byte for byte. This file run as
# a script does the two steps of that:
#
#   cmake -DSOURCE_DIR=<dir> -DEPOCH_FILE=<file> -P Setup.cmake
#       writes the time into <file>, only when it changed (run at every build: a new commit
#       makes the setup again even when the programs stay the same)
#   cmake -DEPOCH_FILE=<file> -DSTAGE=<folder> -P Setup.cmake <file>...
#       copies the files into <folder>, dated at that time
if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT STAGE)
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
      set(epoch $ENV{SOURCE_DATE_EPOCH})
    else()
      execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct
                      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
      if(failed OR NOT epoch MATCHES "^[0-9]+$")
        set(epoch 1797292800) # 2026-12-15, the release in debian/changelog
      endif()
    endif()
    if(NOT epoch MATCHES "^[0-9]+$")
      message(FATAL_ERROR "SOURCE_DATE_EPOCH must be seconds since 1970, not '${epoch}'")
    endif()
    set(old "")
    if(EXISTS ${EPOCH_FILE})
      file(READ ${EPOCH_FILE} old)
    endif()
    if(NOT old STREQUAL epoch)
      file(WRITE ${EPOCH_FILE} ${epoch})
    endif()
    return()
  endif()

  file(READ ${EPOCH_FILE} epoch)
  file(MAKE_DIRECTORY ${STAGE})
  math(EXPR last "${CMAKE_ARGC} - 1")
  foreach(i RANGE 1 ${last})
    # The files follow the script's name.
    if(CMAKE_ARGV${i} STREQUAL "-P")
      math(EXPR first "${i} + 2")
    endif()
  endforeach()
  foreach(i RANGE ${first} ${last})
    get_filename_component(name ${CMAKE_ARGV${i}} NAME)
    file(COPY_FILE ${CMAKE_ARGV${i}} ${STAGE}/${name})
    execute_process(COMMAND touch -d @${epoch} ${STAGE}/${name} COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  return()
endif()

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
      set(${program}_NAME $<TARGET_FILE_NAME:${ARG_${program}}>)
    else()
      get_filename_component(${program}_FILE ${ARG_${program}} ABSOLUTE)
      get_filename_component(${program}_NAME ${ARG_${program}} NAME)
      set(ARG_${program} ${${program}_FILE})
    endif()
  endforeach()
  get_filename_component(output ${ARG_OUTPUT} ABSOLUTE)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/TivaroGames.nsi)
  set(setup ${output}/TivaroGames-${ARG_VERSION}-setup.exe)
  set(stage ${CMAKE_CURRENT_BINARY_DIR}/${target}-files)
  set(epoch_file ${CMAKE_CURRENT_BINARY_DIR}/${target}-epoch.txt)

  add_custom_target(${target}_epoch
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DEPOCH_FILE=${epoch_file}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    BYPRODUCTS ${epoch_file}
    VERBATIM)
  add_custom_command(
    OUTPUT ${setup}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -DEPOCH_FILE=${epoch_file} -DSTAGE=${stage}/boxes
            -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE} ${BOXES_FILE}
    COMMAND ${CMAKE_COMMAND} -DEPOCH_FILE=${epoch_file} -DSTAGE=${stage}/snake
            -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE} ${SNAKE_FILE}
    # -WX: its warnings fail the build, as the compilers' do.
    COMMAND ${TIVARO_MAKENSIS} -WX -V2 -DBOXES_EXE=${stage}/boxes/${BOXES_NAME}
            -DSNAKE_EXE=${stage}/snake/${SNAKE_NAME} -DOUTPUT_DIR=${output} -DVERSION=${ARG_VERSION} ${script}
    DEPENDS ${ARG_BOXES} ${ARG_SNAKE} ${script} ${CMAKE_CURRENT_FUNCTION_LIST_FILE} ${epoch_file}
            ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../../resources/cog_icon.ico
    COMMENT "Windows setup ${setup}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${setup})
  add_dependencies(${target} ${target}_epoch)
  set_target_properties(${target} PROPERTIES TIVARO_SETUP_FILE ${setup})
endfunction()
