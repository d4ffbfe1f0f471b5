#pragma once
// The plug-in's identity, one place for every format and tool; the version comes from the build.

#include "zephyl_version.h"

namespace zephyl {

constexpr const char* kProductName = "OrvaneZephyl";
constexpr const char* kProductString = "OrvaneZephyl Hybrid Modulator";
constexpr const char* kVendorName = "Orvane Audio LLC";
constexpr const char* kProductVersion = ZEPHYL_VERSION_STRING;

} // namespace zephyl
