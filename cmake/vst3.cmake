# The VST3 plug-in (Linux and Windows) and the Linux VST 2 plug-in, with their tests.
# The VST3 declarations are the pure-C set that dpf-source installs, used in place.

set(ZEPHYL_TRAVESTY_DIR /usr/share/dpf/distrho/src CACHE PATH "Folder holding travesty/ (Debian package dpf-source)")
if(NOT EXISTS ${ZEPHYL_TRAVESTY_DIR}/travesty/base.h)
  message(FATAL_ERROR "VST3 declarations not found in ${ZEPHYL_TRAVESTY_DIR}/travesty (apt-get install dpf-source)")
endif()
file(GLOB ZEPHYL_VST3_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/formats/vst3/*.cpp)
set(ZEPHYL_VST3_TEST_HOST ${CMAKE_SOURCE_DIR}/tests/vst3/vst3_host.cpp)

if(WIN32)
  # Compiled into the module like the VST 2 DLL (zephyl_add_plugin_dll), exports from the .def.
  add_library(OrvaneZephyl_vst3 MODULE ${ZEPHYL_CORE_SOURCES} ${ZEPHYL_WIN32_SOURCES} ${ZEPHYL_VST3_SOURCES}
    ${CMAKE_SOURCE_DIR}/src/formats/vst3/vst3_windows.def)
  target_include_directories(OrvaneZephyl_vst3 PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_include_directories(OrvaneZephyl_vst3 SYSTEM PRIVATE ${ZEPHYL_TRAVESTY_DIR})
  target_compile_definitions(OrvaneZephyl_vst3 PRIVATE _USE_MATH_DEFINES NOMINMAX)
  target_link_libraries(OrvaneZephyl_vst3 PRIVATE ${ZEPHYL_WIN32_SYSTEM_LIBS} zephyl_version)
  target_link_options(OrvaneZephyl_vst3 PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--no-undefined)
  set_target_properties(OrvaneZephyl_vst3 PROPERTIES PREFIX "" SUFFIX ".vst3" OUTPUT_NAME OrvaneZephyl
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugins/OrvaneZephyl.vst3/Contents/x86_64-win)

  if(COMMAND zephyl_add_win_test)
    zephyl_add_win_test(vst3_host_test
      SOURCES ${CMAKE_SOURCE_DIR}/tests/vst3/vst3_host_cases.cpp ${ZEPHYL_VST3_TEST_HOST}
              ${CMAKE_SOURCE_DIR}/tests/win/vst3_module_win.cpp
      PLUGIN OrvaneZephyl_vst3 LIBS zephyl_portable)
    target_include_directories(vst3_host_test SYSTEM PRIVATE ${ZEPHYL_TRAVESTY_DIR})
    target_include_directories(vst3_host_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/vst3 ${CMAKE_SOURCE_DIR}/tests/unit)
    add_dependencies(vst3_host_test OrvaneZephyl)
    set_tests_properties(win.vst3_host_test PROPERTIES ENVIRONMENT
      "ZEPHYL_VST3_MODULE=$<TARGET_FILE:OrvaneZephyl_vst3>;ZEPHYL_VST2_MODULE=$<TARGET_FILE:OrvaneZephyl>")
    add_test(NAME win.vst3_exports
      COMMAND ${CMAKE_SOURCE_DIR}/tests/vst3/check_exports.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:OrvaneZephyl_vst3>
              GetPluginFactory InitDll ExitDll)
    set_tests_properties(win.vst3_exports PROPERTIES LABELS windows)
  endif()
  return()
endif()

# Both Linux plug-ins link the core archive into a shared object.


add_library(OrvaneZephyl_vst3 MODULE ${ZEPHYL_VST3_SOURCES})
target_include_directories(OrvaneZephyl_vst3 SYSTEM PRIVATE ${ZEPHYL_TRAVESTY_DIR})
target_link_libraries(OrvaneZephyl_vst3 PRIVATE zephyl_portable)
target_link_options(OrvaneZephyl_vst3 PRIVATE -Wl,--no-undefined -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/vst3_linux.map)
set_target_properties(OrvaneZephyl_vst3 PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME OrvaneZephyl
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugins/OrvaneZephyl.vst3/Contents/x86_64-linux
  LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/vst3_linux.map)

add_library(OrvaneZephyl_vst2 MODULE ${CMAKE_SOURCE_DIR}/src/formats/vst2/entry/plugin_entry.cpp)
target_link_libraries(OrvaneZephyl_vst2 PRIVATE zephyl_portable)
target_link_options(OrvaneZephyl_vst2 PRIVATE -Wl,--no-undefined -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/vst2_linux.map)
set_target_properties(OrvaneZephyl_vst2 PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME OrvaneZephyl
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugins
  LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/vst2_linux.map)

# Our own VST3 host, loading the bundle's module (and the VST 2 plug-in to compare with).
find_package(GTest REQUIRED)
include(GoogleTest)
add_executable(vst3_host_test ${CMAKE_SOURCE_DIR}/tests/vst3/vst3_host_cases.cpp ${ZEPHYL_VST3_TEST_HOST}
  ${CMAKE_SOURCE_DIR}/tests/vst3/vst3_module_posix.cpp)
target_include_directories(vst3_host_test SYSTEM PRIVATE ${ZEPHYL_TRAVESTY_DIR})
target_include_directories(vst3_host_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/vst3 ${CMAKE_SOURCE_DIR}/tests/unit)
target_link_libraries(vst3_host_test PRIVATE zephyl_portable GTest::gtest_main ${CMAKE_DL_LIBS})
add_dependencies(vst3_host_test OrvaneZephyl_vst3 OrvaneZephyl_vst2)
# The modules it loads unless ZEPHYL_VST3_MODULE / ZEPHYL_VST2_MODULE name others.
target_compile_definitions(vst3_host_test PRIVATE ZEPHYL_VST3_MODULE_PATH="$<TARGET_FILE:OrvaneZephyl_vst3>"
  ZEPHYL_VST2_MODULE_PATH="$<TARGET_FILE:OrvaneZephyl_vst2>")
gtest_discover_tests(vst3_host_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS native)

add_test(NAME vst3.linux_exports
  COMMAND ${CMAKE_SOURCE_DIR}/tests/vst3/check_exports.sh nm $<TARGET_FILE:OrvaneZephyl_vst3>
          GetPluginFactory ModuleEntry ModuleExit)
add_test(NAME vst2.linux_exports
  COMMAND ${CMAKE_SOURCE_DIR}/tests/vst3/check_exports.sh nm $<TARGET_FILE:OrvaneZephyl_vst2> VSTPluginMain main)
set_tests_properties(vst3.linux_exports vst2.linux_exports PROPERTIES LABELS native)

# The threading test links the adapter itself, so ThreadSanitizer sees both halves.
if(TARGET vst3_threading_test)
  target_sources(vst3_threading_test PRIVATE ${ZEPHYL_VST3_SOURCES} ${ZEPHYL_VST3_TEST_HOST}
    ${CMAKE_SOURCE_DIR}/tests/vst3/vst3_module_posix.cpp)
  target_link_libraries(vst3_threading_test PRIVATE ${CMAKE_DL_LIBS})
  target_include_directories(vst3_threading_test SYSTEM PRIVATE ${ZEPHYL_TRAVESTY_DIR})
  target_include_directories(vst3_threading_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/vst3)
endif()

# Ardour's scanners, real hosts, index both Linux plug-ins.
add_test(NAME vst3.ardour_scan COMMAND ${CMAKE_SOURCE_DIR}/tests/vst3/ardour_scan.sh vst3
  ${CMAKE_BINARY_DIR}/plugins/OrvaneZephyl.vst3)
add_test(NAME vst2.ardour_scan COMMAND ${CMAKE_SOURCE_DIR}/tests/vst3/ardour_scan.sh vst2 $<TARGET_FILE:OrvaneZephyl_vst2>)
set_tests_properties(vst3.ardour_scan vst2.ardour_scan PROPERTIES LABELS native TIMEOUT 180)

# The formats benchmark (bench/formats_bench.cpp) drives every Linux plug-in binary through its
# own interface: it needs the hosts of the tests and every format's declarations.
if(TARGET formats_bench)
  target_sources(formats_bench PRIVATE ${ZEPHYL_VST3_TEST_HOST} ${CMAKE_SOURCE_DIR}/tests/vst3/vst3_module_posix.cpp)
  target_include_directories(formats_bench SYSTEM PRIVATE ${ZEPHYL_TRAVESTY_DIR} ${ZEPHYL_CLAP_INCLUDE} ${ZEPHYL_LV2_INCLUDE_DIR})
  target_include_directories(formats_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/vst3 ${CMAKE_SOURCE_DIR}/tests/unit)
  target_link_libraries(formats_bench PRIVATE ${CMAKE_DL_LIBS})
  target_compile_definitions(formats_bench PRIVATE
    ZEPHYL_BENCH_VST2="$<TARGET_FILE:OrvaneZephyl_vst2>" ZEPHYL_BENCH_CLAP="$<TARGET_FILE:OrvaneZephyl_clap>"
    ZEPHYL_BENCH_VST3="$<TARGET_FILE:OrvaneZephyl_vst3>" ZEPHYL_BENCH_LV2="$<TARGET_FILE:zephyl_lv2>"
    ZEPHYL_BENCH_LV2_BUNDLE="${ZEPHYL_LV2_BUNDLE}/")
  add_dependencies(formats_bench OrvaneZephyl_vst2 OrvaneZephyl_clap OrvaneZephyl_vst3 zephyl_lv2_bundle)
endif()
