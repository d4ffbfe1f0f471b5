#pragma once
// The LV2 plug-in: a descriptor over one PluginCore per instance. The binary exports it as
// lv2_descriptor (lv2_entry.cpp); tests and the fuzz target reach it through pluginDescriptor().
//
// Threads, as LV2 classes them: instantiate, activate, deactivate, cleanup and the state's
// restore belong to the instantiation class (never concurrent with any other call on the same
// instance); connect_port and run to the audio class (run is real-time safe); the state's save
// may run on another thread while run() renders, so it reads only what the core keeps atomic.

#include <lv2/core/lv2.h>

namespace zephyl::lv2 {

// The descriptor of the one plug-in in the bundle. Any thread.
const LV2_Descriptor& pluginDescriptor();

} // namespace zephyl::lv2
