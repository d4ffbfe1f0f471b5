# The LV2 plug-in (Linux): build/native/plugins/OrvaneZephyl.lv2/ with the binary and the Turtle
# files a generator writes from the parameter table and the factory programs; and the tests that
# run it in the LV2 hosts Debian packages (sordi, lilv-utils, lv2file, jalv with jackd2).
find_path(ZEPHYL_LV2_INCLUDE_DIR lv2/core/lv2.h PATHS /usr/include)
if(NOT ZEPHYL_LV2_INCLUDE_DIR)
  message(STATUS "LV2 plug-in skipped: the LV2 headers were not found (Debian: lv2-dev)")
  return()
endif()

# A shared object links the core, so the core is position-independent code.


set(ZEPHYL_LV2_BUNDLE ${CMAKE_BINARY_DIR}/plugins/OrvaneZephyl.lv2)
set(ZEPHYL_LV2_DIR ${CMAKE_SOURCE_DIR}/src/formats/lv2)

add_library(zephyl_lv2_adapter STATIC ${ZEPHYL_LV2_DIR}/lv2_plugin.cpp)
target_include_directories(zephyl_lv2_adapter SYSTEM PUBLIC ${ZEPHYL_LV2_INCLUDE_DIR})
target_link_libraries(zephyl_lv2_adapter PUBLIC zephyl_core zephyl_protection)
target_include_directories(zephyl_lv2_adapter PUBLIC ${CMAKE_SOURCE_DIR}/src)
set_target_properties(zephyl_lv2_adapter PROPERTIES POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

# The binary exports lv2_descriptor and nothing else: the version script makes every other
# symbol, the core's included, local to it.
add_library(zephyl_lv2 MODULE ${ZEPHYL_LV2_DIR}/lv2_entry.cpp)
target_link_libraries(zephyl_lv2 PRIVATE zephyl_lv2_adapter)
set_target_properties(zephyl_lv2 PROPERTIES PREFIX "" OUTPUT_NAME OrvaneZephyl
  LIBRARY_OUTPUT_DIRECTORY ${ZEPHYL_LV2_BUNDLE}
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${ZEPHYL_LV2_DIR}/exports.map)
target_link_options(zephyl_lv2 PRIVATE -Wl,--version-script=${ZEPHYL_LV2_DIR}/exports.map)
if(NOT ZEPHYL_TSAN AND NOT ZEPHYL_ASAN)
  # A sanitizer's runtime comes from the executable, so only the plain build can insist.
  target_link_options(zephyl_lv2 PRIVATE -Wl,--no-undefined)
endif()

add_executable(zephyl_lv2_ttl ${ZEPHYL_LV2_DIR}/generate_ttl.cpp ${ZEPHYL_LV2_DIR}/ttl_writer.cpp)
target_link_libraries(zephyl_lv2_ttl PRIVATE zephyl_lv2_adapter)
set(ZEPHYL_LV2_TTL ${ZEPHYL_LV2_BUNDLE}/manifest.ttl ${ZEPHYL_LV2_BUNDLE}/OrvaneZephyl.ttl ${ZEPHYL_LV2_BUNDLE}/presets.ttl)
add_custom_command(OUTPUT ${ZEPHYL_LV2_TTL}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZEPHYL_LV2_BUNDLE}
  COMMAND zephyl_lv2_ttl ${ZEPHYL_LV2_BUNDLE} OrvaneZephyl.so
  DEPENDS zephyl_lv2_ttl
  COMMENT "Writing the LV2 bundle's Turtle files")
add_custom_target(zephyl_lv2_bundle ALL DEPENDS ${ZEPHYL_LV2_TTL} zephyl_lv2)

# The native test that loads the binary with dlopen.
if(TARGET lv2_plugin_test)
  target_compile_definitions(lv2_plugin_test PRIVATE ZEPHYL_LV2_BINARY="$<TARGET_FILE:zephyl_lv2>"
    ZEPHYL_LV2_BUNDLE_DIR="${ZEPHYL_LV2_BUNDLE}")
  target_include_directories(lv2_plugin_test SYSTEM PRIVATE ${ZEPHYL_LV2_INCLUDE_DIR})
  target_link_libraries(lv2_plugin_test PRIVATE ${CMAKE_DL_LIBS})
  add_dependencies(lv2_plugin_test zephyl_lv2_bundle)
endif()

# The real hosts, each a ctest of its own; the script skips nothing: a missing tool fails.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(ZEPHYL_LV2_SNDFILE IMPORTED_TARGET sndfile)
endif()
if(TARGET zephyl-render AND ZEPHYL_LV2_SNDFILE_FOUND)
  add_executable(zephyl_lv2_wav_tool ${CMAKE_SOURCE_DIR}/tests/lv2/wav_tool.cpp)
  target_link_libraries(zephyl_lv2_wav_tool PRIVATE PkgConfig::ZEPHYL_LV2_SNDFILE)
  foreach(host validate list info render_file render_apply preset jalv_state exports)
    add_test(NAME lv2_host_${host}
      COMMAND ${CMAKE_SOURCE_DIR}/tests/lv2/lv2_hosts.sh ${host} ${CMAKE_BINARY_DIR}/plugins
              $<TARGET_FILE:zephyl-render> $<TARGET_FILE:zephyl_lv2_wav_tool> ${CMAKE_BINARY_DIR}/lv2_host_tests/${host})
    set_tests_properties(lv2_host_${host} PROPERTIES LABELS native TIMEOUT 300)
  endforeach()
endif()
