# Windows targets: the shipped plug-in DLL and the function that builds DLL variants from the same
# sources (the host-shield tests add a fault-injection build with an extra compile definition).

file(GLOB ZEPHYL_WIN32_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/win32/*.cpp)
set(ZEPHYL_WIN32_DEF ${CMAKE_SOURCE_DIR}/src/platform/win32/OrvaneZephyl.def)

# Libraries of the Windows platform layer; all of them ship with Windows.
set(ZEPHYL_WIN32_SYSTEM_LIBS user32 gdi32 gdiplus ole32 oleaut32 uuid shell32 shlwapi comdlg32 advapi32
    winhttp wintrust crypt32 dwmapi msimg32 imm32)

# zephyl_add_plugin_dll(<target> <outputName> [definitions...])
# Builds <outputName>.dll in the top of the build tree from the portable core and the Windows
# platform layer, compiled afresh for this target so the definitions reach every file. Sources
# are compiled into the module directly rather than linked from an archive, so that no unit is
# dropped for lack of a reference. Exports exactly VSTPluginMain and main (see the .def file).
function(zephyl_add_plugin_dll target outputName)
  add_library(${target} MODULE ${ZEPHYL_CORE_SOURCES} ${ZEPHYL_WIN32_SOURCES}
    ${CMAKE_SOURCE_DIR}/src/formats/vst2/entry/plugin_entry.cpp ${ZEPHYL_WIN32_DEF})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_definitions(${target} PRIVATE _USE_MATH_DEFINES NOMINMAX ${ARGN})
  target_link_libraries(${target} PRIVATE zephyl_version ${ZEPHYL_WIN32_SYSTEM_LIBS})
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--no-undefined)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX ".dll"
    OUTPUT_NAME ${outputName}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

zephyl_add_plugin_dll(OrvaneZephyl OrvaneZephyl)
