# Every -DTIVARO_<name> that the build's files, scripts and README name is a
# cache entry of the configured build: a message or recipe naming an option
# that does not exist sends its reader nowhere.
# cmake -DSOURCE_DIR=... -DCACHE=.../CMakeCache.txt -P CheckOptionNames.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${CACHE} entries REGEX "^TIVARO_[A-Z0-9_]+:")
list(TRANSFORM entries REPLACE ":.*" "")

file(GLOB files ${SOURCE_DIR}/CMakeLists.txt ${SOURCE_DIR}/README.md)
foreach(folder bench cmake debian fuzz packaging scripts src tests)
  file(GLOB_RECURSE found ${SOURCE_DIR}/${folder}/*)
  list(APPEND files ${found})
endforeach()

set(unknown "")
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "-DTIVARO_")
  foreach(line IN LISTS lines)
    string(REGEX MATCHALL "-DTIVARO_[A-Z0-9_]+" names "${line}")
    foreach(name IN LISTS names)
      string(SUBSTRING ${name} 2 -1 name)
      if(NOT name IN_LIST entries)
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
        string(APPEND unknown "\n  ${shown}: ${name}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(unknown)
  message(FATAL_ERROR "options named but not defined by the build:${unknown}")
endif()
