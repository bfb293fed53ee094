# How the product's folders build.
#
# Host-free code (algorithms over plain records) goes into one small static library per folder,
# throng_<folder>_pure, which links no stand-in; its tests link only it.
# Code that talks to the host goes into the folder's own static library throng_<folder>
# (throng_host_library), which links the libraries of folders below it and of no other: the layers
# are in cmake/ThrongLayers.cmake, whose check fails the build when a folder includes one above it.
# The composition root's library, throng_plugin (plugin/), links them all. Whatever links
# throng_plugin (the host plug-in deliverables, tests, benchmarks) links every folder's library
# whole (throng_link_product_whole), as one plug-in compiled once: the layers above the agent
# install their services into it as they are loaded (agent/AgentServices.h).

# throng_pure_library(<folder> SOURCES ... [LIBS ...])
function(throng_pure_library folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(name throng_${folder}_pure)
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  throng_set_warnings(${name})
endfunction()

# throng_host_library(<folder> SOURCES ... [LIBS ...]): the folder's host-dependent sources, with
# the libraries (of the folders below, its own pure library, SDKs) that they use.
function(throng_host_library folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(name throng_${folder})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC mayahost ${ARG_LIBS})
  throng_set_warnings(${name})
  # A node type's source keeps its attribute table under the same file-scope names as every other
  # node's (Row, kRows, gAttributes, plugOf): node sources are compiled alone in unity builds.
  foreach(source ${ARG_SOURCES})
    if(source MATCHES "Node\\.cpp$")
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  add_dependencies(${name} throng_layer_check)
  set_property(GLOBAL APPEND PROPERTY THRONG_HOST_LIBRARIES ${name})
endfunction()

# Every target of `directory` and of the directories below it.
function(throng_targets_below directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(children DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    throng_targets_below(${child} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# throng_link_product_whole(): after every folder is added, each program and plug-in that links
# throng_plugin takes every folder's library whole.
function(throng_link_product_whole)
  get_property(libraries GLOBAL PROPERTY THRONG_HOST_LIBRARIES)
  list(JOIN libraries "," whole)
  throng_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|MODULE_LIBRARY|SHARED_LIBRARY)$")
      continue()
    endif()
    get_target_property(linked ${target} LINK_LIBRARIES)
    if(linked MATCHES "(^|;|,)throng_plugin(>|;|$)")
      set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE "WHOLE_ARCHIVE,${whole}")
    endif()
  endforeach()
endfunction()
