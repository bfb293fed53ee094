# How the product's folders build.
#
# Host-free code (algorithms over plain records) goes into one small static library per folder,
# throng_<folder>_pure, which links no stand-in; its tests link only it.
# Code that talks to the host goes into the one static library `throng_plugin`, which every
# host plug-in deliverable links whole.

# throng_pure_library(<folder> SOURCES ... [LIBS ...])
function(throng_pure_library folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(name throng_${folder}_pure)
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  throng_set_warnings(${name})
endfunction()

# throng_plugin_sources(SOURCES ... [LIBS ...]): host-dependent sources of the product.
function(throng_plugin_sources)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  target_sources(throng_plugin PRIVATE ${ARG_SOURCES})
  # A node type's source keeps its attribute table under the same file-scope names as every other
  # node's (Row, kRows, gAttributes, plugOf): node sources are compiled alone in unity builds.
  foreach(source ${ARG_SOURCES})
    if(source MATCHES "Node\\.cpp$")
      set_source_files_properties(${source} TARGET_DIRECTORY throng_plugin PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  if(ARG_LIBS)
    target_link_libraries(throng_plugin PUBLIC ${ARG_LIBS})
  endif()
endfunction()
