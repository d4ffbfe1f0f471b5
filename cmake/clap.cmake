# The CLAP plug-in: plugins/OrvaneZephyl.clap in the build tree, a shared object natively and a
# DLL for Windows, each exporting clap_entry and nothing else. The CLAP declarations are Debian's
# (dpf-source 1.6 installs CLAP 1.1.1 headers), used in place; extensions missing from them are
# declared in src/formats/clap/clap_ext.h.

set(ZEPHYL_CLAP_INCLUDE /usr/share/dpf/distrho/src CACHE PATH "Folder holding the CLAP headers (clap/entry.h)")
if(NOT EXISTS ${ZEPHYL_CLAP_INCLUDE}/clap/entry.h)
  message(FATAL_ERROR "CLAP headers not found in ${ZEPHYL_CLAP_INCLUDE} (apt-get install dpf-source)")
endif()

set(ZEPHYL_CLAP_SOURCES ${CMAKE_SOURCE_DIR}/src/formats/clap/clap_entry.cpp ${CMAKE_SOURCE_DIR}/src/formats/clap/clap_instance.cpp
  ${CMAKE_SOURCE_DIR}/src/formats/clap/clap_presets.cpp)

if(WIN32)
  # Like the VST 2 DLL: the Windows platform layer compiled in (its hooks register themselves
  # while the DLL loads), static runtimes, the exports listed in a .def file.
  add_library(OrvaneZephyl_clap MODULE ${ZEPHYL_CLAP_SOURCES} ${CMAKE_SOURCE_DIR}/src/formats/clap/clap_gui.cpp
              ${ZEPHYL_WIN32_SOURCES} ${CMAKE_SOURCE_DIR}/src/formats/clap/OrvaneZephyl_clap.def)
  target_compile_definitions(OrvaneZephyl_clap PRIVATE _USE_MATH_DEFINES NOMINMAX)
  target_link_libraries(OrvaneZephyl_clap PRIVATE zephyl_portable ${ZEPHYL_WIN32_SYSTEM_LIBS})
  target_link_options(OrvaneZephyl_clap PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--no-undefined)
else()
  # A shared object links the core's objects, so they are position-independent.
  
  # The adapter's objects, for the plug-in and for tests that drive an instance in-process.
  add_library(zephyl_clap OBJECT ${ZEPHYL_CLAP_SOURCES})
  set_property(TARGET zephyl_clap PROPERTY POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(zephyl_clap PUBLIC zephyl_portable)
  target_include_directories(zephyl_clap SYSTEM PUBLIC ${ZEPHYL_CLAP_INCLUDE})
  target_compile_options(zephyl_clap PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden)
  add_library(OrvaneZephyl_clap MODULE)
  target_link_libraries(OrvaneZephyl_clap PRIVATE zephyl_clap zephyl_portable)
  set(ZEPHYL_CLAP_EXPORTS ${CMAKE_SOURCE_DIR}/src/formats/clap/clap_exports.map)
  target_link_options(OrvaneZephyl_clap PRIVATE -Wl,--version-script=${ZEPHYL_CLAP_EXPORTS} -Wl,--no-undefined)
  set_property(TARGET OrvaneZephyl_clap APPEND PROPERTY LINK_DEPENDS ${ZEPHYL_CLAP_EXPORTS})
endif()
target_include_directories(OrvaneZephyl_clap PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_include_directories(OrvaneZephyl_clap SYSTEM PRIVATE ${ZEPHYL_CLAP_INCLUDE})
set_target_properties(OrvaneZephyl_clap PROPERTIES
  PREFIX ""
  SUFFIX ".clap"
  OUTPUT_NAME OrvaneZephyl
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugins)

# Tests: our CLAP host loads the built file (natively here; under wine from tests/win).
if(NOT WIN32 AND TARGET clap_host_test)
  target_include_directories(clap_host_test SYSTEM PRIVATE ${ZEPHYL_CLAP_INCLUDE})
  target_compile_definitions(clap_host_test PRIVATE ZEPHYL_CLAP_FILE="$<TARGET_FILE:OrvaneZephyl_clap>")
  add_dependencies(clap_host_test OrvaneZephyl_clap)
endif()
if(NOT WIN32 AND TARGET clap_threads_test)
  target_link_libraries(clap_threads_test PRIVATE zephyl_clap)
endif()

# A real host: qtractor's scanner lists the plug-in (headless).
if(NOT WIN32)
  set(ZEPHYL_QTRACTOR_SCAN /usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan CACHE FILEPATH "qtractor's plug-in scanner")
  add_test(NAME clap.qtractor_scan
    COMMAND ${CMAKE_SOURCE_DIR}/tests/unit/clap_scan.sh ${ZEPHYL_QTRACTOR_SCAN} $<TARGET_FILE:OrvaneZephyl_clap>)
  set_tests_properties(clap.qtractor_scan PROPERTIES LABELS native TIMEOUT 120)
endif()

# Windows: the same host test under wine (against the shipped VST 2 DLL for the VST 2 path), the
# embedded editor and the load / unload loop, and the DLL's export and import tables.
if(WIN32 AND COMMAND zephyl_add_win_test)
  zephyl_add_win_test(clap_host_win_test SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/clap_host_test.cpp
                      PLUGIN OrvaneZephyl_clap LIBS zephyl_portable)
  zephyl_add_win_test(clap_win_test SOURCES ${CMAKE_SOURCE_DIR}/tests/win/clap_win.cpp PLUGIN OrvaneZephyl_clap)
  foreach(clap_test clap_host_win_test clap_win_test)
    target_include_directories(${clap_test} SYSTEM PRIVATE ${ZEPHYL_CLAP_INCLUDE})
    add_dependencies(${clap_test} OrvaneZephyl)
    set_property(TEST win.${clap_test} APPEND PROPERTY ENVIRONMENT
      "ZEPHYL_CLAP_FILE=$<TARGET_FILE:OrvaneZephyl_clap>" "ZEPHYL_VST2_DLL=$<TARGET_FILE:OrvaneZephyl>")
  endforeach()
  add_test(NAME win.clap_exports
    COMMAND ${CMAKE_SOURCE_DIR}/tests/win/check_dll_exports.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:OrvaneZephyl_clap> clap_entry)
  set_tests_properties(win.clap_exports PROPERTIES LABELS windows)
endif()
