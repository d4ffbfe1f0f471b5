# The product's one version number: project(... VERSION) in the top CMakeLists.txt. Generates
# zephyl_version.h into the build tree; link zephyl_version to see it.
#
# The VST 2 integer keeps one decimal digit per part, as hosts read the VST version itself
# (2400 for 2.4): 3200 for 3.2.0, 3210 for 3.2.1. A part above 9 would not fit that form.
foreach(part MAJOR MINOR PATCH)
  if(NOT DEFINED PROJECT_VERSION_${part} OR PROJECT_VERSION_${part} STREQUAL "")
    message(FATAL_ERROR "project() needs a VERSION of the form major.minor.patch")
  endif()
endforeach()
if(PROJECT_VERSION_MINOR GREATER 9 OR PROJECT_VERSION_PATCH GREATER 9)
  message(FATAL_ERROR "version ${PROJECT_VERSION}: minor and patch must be 0..9 for the VST 2 version integer")
endif()
math(EXPR ZEPHYL_VERSION_VST2
  "${PROJECT_VERSION_MAJOR} * 1000 + ${PROJECT_VERSION_MINOR} * 100 + ${PROJECT_VERSION_PATCH} * 10")

set(ZEPHYL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/zephyl_version.h.in ${ZEPHYL_GENERATED_DIR}/zephyl_version.h @ONLY)
add_library(zephyl_version INTERFACE)
target_include_directories(zephyl_version INTERFACE ${ZEPHYL_GENERATED_DIR})
