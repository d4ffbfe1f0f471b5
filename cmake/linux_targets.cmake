# The Linux platform layer: the Cairo drawing target, the off-screen window host and the X11
# editor window, fonts from fontconfig through Cairo's FreeType backend. Native builds only.

find_package(PkgConfig REQUIRED)
pkg_check_modules(ZEPHYL_CAIRO REQUIRED IMPORTED_TARGET cairo cairo-xlib fontconfig freetype2 x11)

file(GLOB ZEPHYL_LINUX_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/linux/*.cpp)
add_library(zephyl_platform_linux STATIC ${ZEPHYL_LINUX_SOURCES})
target_link_libraries(zephyl_platform_linux PUBLIC zephyl_portable PkgConfig::ZEPHYL_CAIRO)
