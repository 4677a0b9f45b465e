# The layers of the panel, each one static library that links only the
# layers below it:
#
#   toolkit -> controls -> serial -> bus -> app
#
# and the executables, tests, benchmarks and tools on top. A layer's headers
# are reached as "<folder>/<file>.h" from the project's top folder, but the
# top folder itself is on no include path: each layer has an include tree of
# its own in the build folder (layers/<layer>/), holding a link to each
# header the layer lists and nothing else. A target sees the trees of the
# layers it links, so a file that includes a header of a layer above its own,
# or a header that no layer lists, does not build.

set(TERVANE_LAYER_TREES ${CMAKE_BINARY_DIR}/layers)

# tervane_add_layer(<name> [SOURCES <files...>] [LINKS <targets...>])
#
# Makes the layer's library and its include tree, with these sources (paths
# relative to the calling folder) and linked to the layers and Qt modules
# below it.
function(tervane_add_layer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  qt_add_library(${name} STATIC)
  set(tree ${TERVANE_LAYER_TREES}/${name})
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  target_include_directories(${name} PUBLIC ${tree})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} tervane_build_options)
  if(ARG_SOURCES)
    tervane_add_layer_sources(${name} ${ARG_SOURCES})
  endif()
endfunction()

# tervane_add_layer_sources(<layer> <files...>)
#
# Adds sources (paths relative to the calling folder) to a layer made by
# tervane_add_layer, from its own folder or from a folder below it, and puts
# each header among them into the layer's include tree.
function(tervane_add_layer_sources name)
  target_sources(${name} PRIVATE ${ARGN})
  set(tree ${TERVANE_LAYER_TREES}/${name})
  foreach(source ${ARGN})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
               OUTPUT_VARIABLE path)
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "${name}: no source ${path}")
    endif()
    # A relative include ("../app/...") would reach past the include trees.
    file(STRINGS ${path} upward REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*\\.\\./")
    if(upward)
      message(FATAL_ERROR "${path} includes a header by a relative path: ${upward}")
    endif()
    if(path MATCHES "\\.h$")
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
      cmake_path(GET relative PARENT_PATH folder)
      file(MAKE_DIRECTORY ${tree}/${folder})
      file(CREATE_LINK ${path} ${tree}/${relative} SYMBOLIC)
    endif()
  endforeach()
endfunction()
