# One library per layer of src/, linked so that dependencies run one way only. Each layer is
# compiled against an include root of its own that holds its folder and, through its links, the
# roots of the layers below it: an include of a layer that is not below it does not compile.
# tests/layering/ checks every pair of layers against this table.
#
#   zephyl_layer(<name> FOLDERS <folders under src/> [DEPENDS <layers below>])
#
# ZEPHYL_CORE_SOURCES collects every layer's sources for the plug-in modules that compile them
# afresh with definitions of their own; ZEPHYL_LAYERS lists "<name>:<deps,...>" for the test.

set(ZEPHYL_CORE_SOURCES "")
set(ZEPHYL_LAYERS "")
set(ZEPHYL_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layers)

function(zephyl_layer name)
  cmake_parse_arguments(L "" "" "FOLDERS;DEPENDS" ${ARGN})
  set(root ${ZEPHYL_LAYER_ROOTS}/${name})
  set(sources "")
  foreach(folder ${L_FOLDERS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
    list(APPEND sources ${found})
    # The folder's top level as the layer's root sees it ("dsp" for dsp/simd too).
    string(REGEX MATCH "^(formats|platform)/[^/]+|^[^/]+" top ${folder})
    get_filename_component(parent ${root}/${top} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT EXISTS ${root}/${top})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${top} ${root}/${top} SYMBOLIC)
    endif()
  endforeach()
  # A unit with a Windows implementation in src/platform/win32 keeps its native one in a
  # *_portable.cpp file, which the Windows build leaves out.
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_portable\\.cpp$")
  endif()
  add_library(zephyl_${name} STATIC ${sources})
  target_include_directories(zephyl_${name} PUBLIC ${root})
  target_link_libraries(zephyl_${name} PUBLIC zephyl_version)
  foreach(dep ${L_DEPENDS})
    target_link_libraries(zephyl_${name} PUBLIC zephyl_${dep})
  endforeach()
  if(WIN32)
    target_compile_definitions(zephyl_${name} PUBLIC _USE_MATH_DEFINES NOMINMAX)
  endif()
  list(JOIN L_FOLDERS "," folders)
  list(JOIN L_DEPENDS "," deps)
  set(ZEPHYL_CORE_SOURCES ${ZEPHYL_CORE_SOURCES} ${sources} PARENT_SCOPE)
  set(ZEPHYL_LAYERS ${ZEPHYL_LAYERS} "${name}:${folders}:${deps}" PARENT_SCOPE)
endfunction()

# A folder above the layers (a platform, a format adapter built into a module of its own): no
# library here, only its line in the table, which the layering test holds its includes to.
function(zephyl_layer_above name)
  cmake_parse_arguments(L "" "" "FOLDERS;DEPENDS" ${ARGN})
  list(JOIN L_FOLDERS "," folders)
  list(JOIN L_DEPENDS "," deps)
  set(ZEPHYL_LAYERS ${ZEPHYL_LAYERS} "${name}:${folders}:${deps}" PARENT_SCOPE)
endfunction()

# Shared objects on Linux link these archives.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

zephyl_layer(dsp FOLDERS dsp dsp/simd)
zephyl_layer(graphics FOLDERS graphics)
zephyl_layer(services FOLDERS services)
zephyl_layer(core FOLDERS core DEPENDS dsp)
zephyl_layer(protection FOLDERS protection DEPENDS services)
zephyl_layer(update FOLDERS update DEPENDS services graphics)
zephyl_layer(feedback FOLDERS feedback DEPENDS services)
zephyl_layer(editor FOLDERS editor DEPENDS core graphics protection update feedback)
zephyl_layer(panels FOLDERS panels DEPENDS editor)
zephyl_layer(vst2 FOLDERS formats/vst2 DEPENDS panels)

zephyl_layer_above(clap FOLDERS formats/clap DEPENDS editor)
zephyl_layer_above(vst3 FOLDERS formats/vst3 DEPENDS editor)
zephyl_layer_above(lv2 FOLDERS formats/lv2 DEPENDS core protection)
zephyl_layer_above(vst2_entry FOLDERS formats/vst2/entry DEPENDS vst2)
zephyl_layer_above(win32 FOLDERS platform/win32 DEPENDS panels)
zephyl_layer_above(linux FOLDERS platform/linux DEPENDS panels)

# Everything portable, for what sits above the layers: the tests, the benchmarks, the platform
# folders and the format adapters that carry an editor. They see the whole source tree; the
# layering test holds their includes to the table as well.
add_library(zephyl_portable INTERFACE)
target_link_libraries(zephyl_portable INTERFACE zephyl_vst2)
target_include_directories(zephyl_portable INTERFACE ${CMAKE_SOURCE_DIR}/src)

# The layer table, and the test that holds the sources to it.
string(REPLACE ";" "\n" layer_lines "${ZEPHYL_LAYERS}")
file(WRITE ${CMAKE_BINARY_DIR}/layers.txt "${layer_lines}\n")
if(NOT WIN32)
  add_test(NAME layering COMMAND bash ${CMAKE_SOURCE_DIR}/tests/layering/layering_test.sh
    ${CMAKE_BINARY_DIR}/layers.txt ${CMAKE_SOURCE_DIR} ${ZEPHYL_LAYER_ROOTS} ${CMAKE_CXX_COMPILER})
  set_tests_properties(layering PROPERTIES LABELS native)
  # The offline renderer and the LV2 plug-in (no editor yet) link no editor, update or feedback
  # code: a headless host never builds an editor session.
  add_test(NAME headless_links_no_editor COMMAND bash ${CMAKE_SOURCE_DIR}/tests/layering/headless_symbols.sh
    $<TARGET_FILE:zephyl-render> ${CMAKE_BINARY_DIR}/plugins/OrvaneZephyl.lv2/OrvaneZephyl.so)
  set_tests_properties(headless_links_no_editor PROPERTIES LABELS native)
endif()
