// zephyl_plugin_probe: loads one installed plug-in file as a host does, makes an instance, runs a
// second of a test signal through it and prints one line of what the host saw. Built natively
// (dlopen) and for Windows (LoadLibrary, run under wine), so the package tests and run.sh can show
// that the copies an installer put in place really load.
//   zephyl_plugin_probe clap <file.clap>
//   zephyl_plugin_probe vst3 <module inside the .vst3 bundle>
// Exit code 0 only when the plug-in loaded, named itself OrvaneZephyl and produced finite output
// that differs from its input (the effect is in the path, not a pass-through).

#include "clap_test_host.h"
#include "vst3_host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 512;
constexpr uint32_t kFrames = 48000;

struct Rendered {
    bool finite = true;
    double peak = 0.0;
    double change = 0.0; // largest difference between output and input
};

template <typename Process> Rendered render(Process process) {
    std::vector<float> inL, inR;
    zephyl::claptest::testSignal(inL, inR, kFrames);
    std::vector<float> outL(kFrames), outR(kFrames);
    for (uint32_t at = 0; at < kFrames; at += kBlock)
        process(inL.data() + at, inR.data() + at, outL.data() + at, outR.data() + at, std::min(kBlock, kFrames - at));
    Rendered r;
    for (uint32_t i = 0; i < kFrames; ++i) {
        for (float v : {outL[i], outR[i]}) {
            if (!std::isfinite(v)) r.finite = false;
            r.peak = std::max(r.peak, static_cast<double>(std::fabs(v)));
        }
        r.change = std::max({r.change, static_cast<double>(std::fabs(outL[i] - inL[i])),
                             static_cast<double>(std::fabs(outR[i] - inR[i]))});
    }
    return r;
}

std::string loaderPath(std::string path) {
#ifdef _WIN32
    // Under wine a Unix path is reached through drive Z:.
    if (!path.empty() && path.front() == '/') {
        for (char& c : path)
            if (c == '/') c = '\\';
        path = "Z:" + path;
    }
#endif
    return path;
}

int fail(const std::string& what, const std::string& path) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), what.c_str());
    return 1;
}

int report(const char* format, const std::string& name, const std::string& vendor, const std::string& extra,
           int params, const Rendered& r, const std::string& path) {
    if (name != "OrvaneZephyl") return fail("the plug-in calls itself \"" + name + "\"", path);
    if (!r.finite) return fail("the output has samples that are not numbers", path);
    if (r.peak <= 0.0 || r.change <= 1e-4) return fail("the output is silent or the input unchanged", path);
    std::printf("%-5s %s by %s%s, %d parameters, ran 1 s of audio (peak %.2f)\n", format, name.c_str(), vendor.c_str(),
                extra.c_str(), params, r.peak);
    return 0;
}

int probeClap(const std::string& path) {
    using namespace zephyl::claptest;
    ClapLibrary library(path);
    if (!library.entry) return fail("no usable clap_entry " + library.error, path);
    const clap_plugin_factory_t* factory = library.factory();
    if (!factory || factory->get_plugin_count(factory) != 1) return fail("the factory does not offer one plug-in", path);
    const clap_plugin_descriptor_t* d = factory->get_plugin_descriptor(factory, 0);
    TestHost host;
    Plugin plugin(library, host);
    if (!plugin.plugin || !plugin.params) return fail("the plug-in could not be created", path);
    if (!plugin.activate(kRate, kBlock)) return fail("the plug-in did not activate", path);
    const Rendered r = render([&](const float* a, const float* b, float* c, float* e, uint32_t n) {
        plugin.process(a, b, c, e, n);
    });
    return report("CLAP", d->name ? d->name : "", d->vendor ? d->vendor : "",
                  std::string(" ") + (d->version ? d->version : ""),
                  static_cast<int>(plugin.params->count(plugin.plugin)), r, path);
}

int probeVst3(const std::string& path) {
    using namespace zephyl::vst3host;
    Vst3Module module(path);
    if (!module.loaded()) return fail("the module did not load: " + module.error, path);
    const auto& factory = api<v3_plugin_factory>(module.factory);
    v3_factory_info info{};
    v3_class_info cls{};
    if (factory.get_factory_info(module.factory, &info) != V3_OK ||
        factory.get_class_info(module.factory, 0, &cls) != V3_OK)
        return fail("the factory does not describe itself", path);
    Vst3Instance instance(module, kRate, kBlock);
    if (!instance.ready()) return fail("the component and controller could not be set up", path);
    const int params = baseApi<v3_edit_controller>(instance.controller).get_parameter_count(instance.controller);
    const Rendered r = render([&](const float* a, const float* b, float* c, float* e, uint32_t n) {
        instance.process(a, b, c, e, static_cast<int32_t>(n));
    });
    return report("VST3", cls.name, info.vendor, std::string(" (") + cls.category + ")", params, r, path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zephyl_plugin_probe clap|vst3 <plug-in file>\n");
        return 2;
    }
    const std::string kind = argv[1];
    const std::string path = loaderPath(argv[2]);
    if (kind == "clap") return probeClap(path);
    if (kind == "vst3") return probeVst3(path);
    std::fprintf(stderr, "unknown format %s (clap or vst3)\n", kind.c_str());
    return 2;
}
