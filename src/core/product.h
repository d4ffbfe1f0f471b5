#pragma once
// The plug-in's identity, one place for every format and tool.

namespace zephyl {

constexpr const char* kProductName = "OrvaneZephyl";
constexpr const char* kProductString = "OrvaneZephyl Hybrid Modulator";
constexpr const char* kVendorName = "Orvane Audio LLC";
constexpr const char* kProductVersion = "3.2.0";

} // namespace zephyl
