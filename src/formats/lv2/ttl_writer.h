#pragma once
// The bundle's Turtle descriptions, written from the parameter table and the factory programs
// (by the generator the build runs, never by hand): the manifest, the plug-in's ports and the
// 160 programs as presets. Pure functions of the tables; any thread.

#include <string>

namespace zephyl::lv2 {

// binaryName: the plug-in library's file name inside the bundle ("OrvaneZephyl.so").
std::string manifestTtl(const std::string& binaryName);
std::string pluginTtl();
// Each program: its name as the label, the 48 port values and its state chunk.
std::string presetsTtl();

// The bundle's file names.
constexpr const char* kPluginTtlName = "OrvaneZephyl.ttl";
constexpr const char* kPresetsTtlName = "presets.ttl";

} // namespace zephyl::lv2
