// The one symbol the LV2 binary exports; everything else in the library is local to it.

#include "formats/lv2/lv2_plugin.h"

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &zephyl::lv2::pluginDescriptor() : nullptr;
}
