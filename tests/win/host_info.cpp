// zephyl_host_info: loads the plug-in DLL the way a host does and prints what the host sees:
// identity strings, versions, channel layout, the parameters with name, value, display text and
// label, and the factory programs. Exit code 0 when the DLL loaded and answered sensibly.
//   zephyl_host_info [path-to-dll]

#include "crash_filter.h"
#include "test_host.h"

#include <cstdio>
#include <string>

using zephyl::testhost::PluginSlot;
using zephyl::testhost::TestHost;

namespace {
// Loads a plug-in DLL, opens one slot in it and prints its descriptor fields and its answers to
// text and number queries. main passes three gates in order, the library load, the entry point and
// the descriptor's magic number, and a failure at one of them goes to stderr with exit code 1, so
// stdout carries just the report. Counts and flags come from the descriptor, names and display
// texts from calls on the slot, so the slot must stay open until the last loop ends. fourCCText
// turns the 32-bit ID into four characters, highest byte first: 0x41424344 gives ABCD.
std::string fourCCText(int32_t v) {
    std::string s;
    // The mask keeps one byte per step, which also drops the sign bits that shifting a negative v
    // brings in.
    for (int shift = 24; shift >= 0; shift -= 8)
        s += static_cast<char>((v >> shift) & 0xFF);
    return s;
}
} // namespace

int main(int argc, char** argv) {
    zephyl::testhost::installCrashFilter();
    const std::string path =
        argc > 1 ? zephyl::testhost::toWindowsPath(argv[1]) : zephyl::testhost::defaultPluginPath();
    TestHost host(path);
    if (!host.loaded()) {
        std::fprintf(stderr, "%s\n", host.loadError().c_str());
        return 1;
    }
    PluginSlot* slot = host.openSlot();
    if (!slot) {
        std::fprintf(stderr, "%s: VSTPluginMain is missing or answered null\n", path.c_str());
        return 1;
    }
    const vst2::AEffect* e = slot->descriptor();
    // Checked before the other descriptor fields are used, since the counts below bound the loops.
    if (e->magic != vst2::kEffectMagic) {
        std::fprintf(stderr, "%s: descriptor has no VST 2 magic\n", path.c_str());
        return 1;
    }

    std::printf("Plug-in file     %s\n", path.c_str());
    std::printf("Effect name      %s\n", slot->text(vst2::kGetEffectName, 0, 32).text.c_str());
    std::printf("Vendor           %s\n", slot->text(vst2::kGetVendorString, 0, 64).text.c_str());
    std::printf("Product          %s\n", slot->text(vst2::kGetProductString, 0, 64).text.c_str());
    std::printf("Version          %d (vendor version %d)\n", e->version,
                static_cast<int>(slot->dispatch(vst2::kGetVendorVersion)));
    std::printf("Unique ID        '%s'\n", fourCCText(e->uniqueID).c_str());
    std::printf("Category         %s\n", slot->dispatch(vst2::kGetPlugCategory) == 1 ? "effect" : "other");
    std::printf("Channels         %d in, %d out\n", e->numInputs, e->numOutputs);
    // The raw value is printed beside the words, so bits that have no word here still show.
    std::printf("Flags            0x%02X%s%s%s\n", static_cast<unsigned>(e->flags),
                (e->flags & vst2::kFlagHasEditor) ? " editor" : "",
                (e->flags & vst2::kFlagCanReplacing) ? " replacing" : "",
                (e->flags & vst2::kFlagProgramChunks) ? " chunks" : "");
    std::printf("Double precision %s\n", e->processDoubleReplacing ? "yes" : "no");

    std::printf("\n%d parameters\n", e->numParams);
    std::printf("  %-3s %-8s %-7s %-8s %s\n", "#", "Name", "Value", "Display", "Label");
    for (int i = 0; i < e->numParams; ++i)
        std::printf("  %-3d %-8s %-7.3f %-8s %s\n", i, slot->parameterName(i).c_str(), slot->getParameter(i),
                    slot->parameterDisplay(i).c_str(), slot->parameterLabel(i).c_str());

    std::printf("\n%d programs\n", e->numPrograms);
    for (int i = 0; i < e->numPrograms; ++i)
        std::printf("  %-3d %s\n", i, slot->programName(i).c_str());

    slot->close();
    return 0;
}
