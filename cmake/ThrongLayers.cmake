# The layers of the product's folders, and the build's check that no folder includes one above it.
#
# Each entry below is one layer, the lowest first; folders of one layer stand side by side and may
# include neither each other nor any folder above them. A folder's sources (its tests/ and fuzz/
# excepted: tests, benchmarks and examples use the product as its users do) may include only
# headers of their own folder and of the layers below, and its library (cmake/ThrongProduct.cmake)
# links only the libraries of those folders. A folder that is not listed here is not checked, and
# includes of it are not checked either: a new product folder takes its place in the table when it
# is made. render/, procedurals/ and editor/ are placed where they are expected to land.
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.25)
endif()

set(THRONG_LAYERS
  "platform"
  "core"
  "agent"
  "motion physics cache"
  "perception"
  "world"
  "solver"
  "render procedurals"
  "editor"
  "plugin")

# throng_layer_of(<folder> <out>): the folder's layer (0 = lowest), or -1 when it is not listed.
function(throng_layer_of folder out)
  set(index 0)
  foreach(layer IN LISTS THRONG_LAYERS)
    string(REPLACE " " ";" members "${layer}")
    if(folder IN_LIST members)
      set(${out} ${index} PARENT_SCOPE)
      return()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

# throng_layer_violations(<source dir> <out>): one line per include of a folder of the same or a
# higher layer, as "<file>: <include line> (<folder> may include only ...)".
function(throng_layer_violations root out)
  set(found)
  string(REPLACE " " ";" folders "${THRONG_LAYERS}")
  foreach(folder IN LISTS folders)
    throng_layer_of(${folder} level)
    if(NOT IS_DIRECTORY ${root}/${folder})
      continue()
    endif()
    file(GLOB_RECURSE files RELATIVE ${root} ${root}/${folder}/*.h ${root}/${folder}/*.hpp
         ${root}/${folder}/*.c ${root}/${folder}/*.cpp ${root}/${folder}/*.inl)
    list(FILTER files EXCLUDE REGEX "/(tests|fuzz)/")
    foreach(file IN LISTS files)
      file(STRINGS ${root}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][A-Za-z0-9_]+/")
      foreach(line IN LISTS includes)
        string(REGEX MATCH "include[ \t]*[<\"]([A-Za-z0-9_]+)/" match "${line}")
        set(target ${CMAKE_MATCH_1})
        if(target STREQUAL folder)
          continue()
        endif()
        throng_layer_of(${target} target_level)
        if(target_level GREATER_EQUAL level)
          string(STRIP "${line}" line)
          list(APPEND found "${file}: ${line} (${folder}/ may include only folders of the layers below it)")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  # cmake -DTHRONG_SOURCE_DIR=<repository> [-DTHRONG_STAMP=<file>] -P cmake/ThrongLayers.cmake
  throng_layer_violations(${THRONG_SOURCE_DIR} violations)
  if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "Includes that run up the layers (cmake/ThrongLayers.cmake):\n  ${text}")
  endif()
  if(THRONG_STAMP)
    file(TOUCH ${THRONG_STAMP})
  endif()
  return()
endif()

# The check runs before any product library compiles, again whenever a source of a listed folder
# changes, and fails the build while an include runs up the layers.
string(REPLACE " " ";" _throng_layer_folders "${THRONG_LAYERS}")
set(_throng_layer_globs)
foreach(_folder IN LISTS _throng_layer_folders)
  list(APPEND _throng_layer_globs ${CMAKE_SOURCE_DIR}/${_folder}/*.h ${CMAKE_SOURCE_DIR}/${_folder}/*.hpp
       ${CMAKE_SOURCE_DIR}/${_folder}/*.c ${CMAKE_SOURCE_DIR}/${_folder}/*.cpp ${CMAKE_SOURCE_DIR}/${_folder}/*.inl)
endforeach()
file(GLOB_RECURSE _throng_layer_sources CONFIGURE_DEPENDS ${_throng_layer_globs})
list(FILTER _throng_layer_sources EXCLUDE REGEX "/(tests|fuzz)/")
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/layers.checked
  COMMAND ${CMAKE_COMMAND} -DTHRONG_SOURCE_DIR=${CMAKE_SOURCE_DIR} -DTHRONG_STAMP=${CMAKE_BINARY_DIR}/layers.checked
          -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${_throng_layer_sources} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Checking that no product folder includes a folder above it"
  VERBATIM)
add_custom_target(throng_layer_check ALL DEPENDS ${CMAKE_BINARY_DIR}/layers.checked)
