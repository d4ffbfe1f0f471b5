# Layering, checked by the compiler: a layer's sources are compiled once more against an include
# tree that links only the source folders the layer may use, so an include against the layering
# (the editor reaching into the panels, the update client into the editor) breaks the build.
# The layering tests show that the trees refuse what they leave out.

# zephyl_layer_tree(<layer> <folders...>): build/layers/<layer> with a link per allowed folder.
function(zephyl_layer_tree layer)
  set(tree ${CMAKE_BINARY_DIR}/layers/${layer})
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  foreach(folder ${ARGN})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${tree}/${folder} SYMBOLIC)
  endforeach()
endfunction()

# zephyl_layer_check(<layer> FOLDERS <allowed...>): compiles src/<layer>/*.cpp against its tree.
function(zephyl_layer_check layer)
  cmake_parse_arguments(ARG "" "" "FOLDERS" ${ARGN})
  zephyl_layer_tree(${layer} ${ARG_FOLDERS})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${layer}/*.cpp)
  add_library(zephyl_layer_${layer} OBJECT ${sources})
  target_include_directories(zephyl_layer_${layer} PRIVATE ${CMAKE_BINARY_DIR}/layers/${layer})
  target_link_libraries(zephyl_layer_${layer} PRIVATE zephyl_version)
  # The objects are only compiled, never linked: no link-time code to emit.
  set_target_properties(zephyl_layer_${layer} PROPERTIES INTERPROCEDURAL_OPTIMIZATION OFF)

  # A probe that includes a header of each folder left out must fail for that include; one that
  # includes the layer's own headers must compile.
  foreach(probe refused allowed)
    add_test(NAME layering.${layer}_${probe}
      COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -I${CMAKE_BINARY_DIR}/layers/${layer}
              -I${ZEPHYL_GENERATED_DIR} ${CMAKE_SOURCE_DIR}/tests/layering/${layer}_${probe}.cpp)
    set_tests_properties(layering.${layer}_${probe} PROPERTIES LABELS native)
  endforeach()
endfunction()

# The editor (frame, interaction, session) sees the core, the drawing seam and the services its
# session owns, never the panels that plug into it or a format adapter.
zephyl_layer_check(editor FOLDERS core dsp editor feedback graphics protection services update)
# The update client sees the drawing seam and the OS services only.
zephyl_layer_check(update FOLDERS graphics services update)
set_tests_properties(layering.editor_refused PROPERTIES
  PASS_REGULAR_EXPRESSION "panels/panels.h: No such file")
set_tests_properties(layering.update_refused PROPERTIES
  PASS_REGULAR_EXPRESSION "editor/editor_session.h: No such file")
