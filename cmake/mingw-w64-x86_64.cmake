# Cross-compiles the plug-in and its Windows tests for x86-64 Windows with mingw-w64.
# The posix thread flavour is required: the win32 flavour has no std::thread or std::mutex.
# Everything is linked statically so the DLL depends only on libraries that Windows ships.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZEPHYL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZEPHYL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEPHYL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZEPHYL_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${ZEPHYL_MINGW_PREFIX}-objdump CACHE FILEPATH "objdump for PE files")

set(CMAKE_FIND_ROOT_PATH /usr/${ZEPHYL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ZEPHYL_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${ZEPHYL_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${ZEPHYL_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${ZEPHYL_STATIC_RUNTIME}")

# Test programs run under wine with a prefix inside the build tree (build/windows/wineprefix),
# never the user's own; a WINEPREFIX set by the caller (test.sh's persistent server) wins.
get_filename_component(ZEPHYL_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../tests/win/wine_run.sh ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZEPHYL_WINE_RUN} --default-prefix=${CMAKE_BINARY_DIR}/wineprefix)
