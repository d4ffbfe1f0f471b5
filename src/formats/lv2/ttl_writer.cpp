/*
 * Builds the LV2 bundle's three Turtle documents as strings, each opened by the same prefix block.
 * The manifest names the plug-in and its presets and points to the two other documents; the
 * plug-in document turns the parameter table and the fixed ports into port descriptions; the
 * presets document steps a PluginCore through the factory programs and records what it reports.
 * The three may be built in any order but must agree: presets find their plug-in by URI and their
 * ports by symbol.
 */
#include "formats/lv2/ttl_writer.h"

#include "core/factory_presets.h"
#include "core/parameters.h"
#include "core/plugin_core.h"
#include "core/product.h"
#include "formats/lv2/lv2_ports.h"

#include <cstdio>
#include <memory>

namespace zephyl::lv2 {

namespace {

// A prefix used in any text below must be declared here, because a Turtle parser rejects an
// undeclared one.
constexpr const char* kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

// A Turtle string literal.
std::string literal(const std::string& text) {
    // A raw quote, backslash or line break is not allowed inside a quoted Turtle string, so a"b
    // becomes "a\"b". Other bytes, UTF-8 included, pass unchanged.
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

// A float as a Turtle decimal or double that reads back as the same float.
std::string number(float v) {
    char buffer[32];
    // Nine significant digits identify any finite float: 0.1f is written as 0.100000001.
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
    std::string s = buffer;
    // A bare "1" would be a Turtle integer, so it becomes "1.0"; "0.5" and "1e-05" already read as
    // decimal and double.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

// The text goes in unescaped, so it must hold no spaces or angle brackets. A bare file name is a
// relative reference, resolved against the document's own location.
std::string uri(const std::string& u) { return "<" + u + ">"; }

std::string presetUri(int program) { return uri(kPresetUriPrefix + std::to_string(program)); }

std::string controlPort(int index) {
    // The index is not checked here; it must lie in 0..kNumParams - 1.
    const ParamInfo& p = parameterTable()[static_cast<size_t>(index)];
    std::string t = "    [\n        a lv2:InputPort , lv2:ControlPort ;\n";
    t += "        lv2:index " + std::to_string(kFirstControlPort + static_cast<uint32_t>(index)) + " ;\n";
    t += "        lv2:symbol " + literal(p.name) + " ;\n";
    t += "        lv2:name " + literal(p.name) + " ;\n";
    // portValue puts the default of a choice or switch exactly on one of the scale points written
    // below.
    t += "        lv2:default " + number(portValue(index, p.defaultValue)) + " ;\n";
    t += "        lv2:minimum 0.0 ;\n        lv2:maximum 1.0";
    if (p.kind != ParamKind::Continuous) {
        const int points = p.kind == ParamKind::Choice ? p.choices : 2;
        t += p.kind == ParamKind::Choice ? " ;\n        lv2:portProperty lv2:enumeration"
                                          : " ;\n        lv2:portProperty lv2:toggled";
        for (int k = 0; k < points; ++k) {
            const float v = p.kind == ParamKind::Choice ? choiceValue(k, p.choices) : static_cast<float>(k);
            // The first point opens the property and later ones extend its list with commas, so no
            // separator is left dangling before the closing bracket.
            t += k == 0 ? " ;\n        lv2:scalePoint " : " ,\n            ";
            t += "[ rdfs:label " + literal(parameterText(index, v, 0)) + " ; rdf:value " + number(v) + " ]";
        }
    }
    return t + "\n    ]";
}

// The name ends without a separator, so a non-empty extra must begin with " ;".
std::string fixedPort(const FixedPort& port, const char* classes, const std::string& extra) {
    return "    [\n        a " + std::string(classes) + " ;\n        lv2:index " + std::to_string(port.index) +
           " ;\n        lv2:symbol " + literal(port.symbol) + " ;\n        lv2:name " + literal(port.name) + extra +
           "\n    ]";
}

// "3.2.0" -> minor 2, micro 0: the major version is part of the plug-in's identity.
void versionParts(int& minor, int& micro) {
    // The skipped major number is not counted, so success is 2. A text such as "3.2" yields 1 and
    // sets both parts to 0.
    if (std::sscanf(kProductVersion, "%*d.%d.%d", &minor, &micro) != 2) minor = micro = 0;
}

} // namespace

std::string manifestTtl(const std::string& binaryName) {
    std::string t = kPrefixes;
    t += uri(kPluginUri) + "\n    a lv2:Plugin ;\n    lv2:binary " + uri(binaryName) + " ;\n    rdfs:seeAlso " +
         uri(kPluginTtlName) + " .\n";
    for (int k = 0; k < kNumPresets; ++k)
        t += "\n" + presetUri(k) + "\n    a pset:Preset ;\n    lv2:appliesTo " + uri(kPluginUri) +
             " ;\n    rdfs:seeAlso " + uri(kPresetsTtlName) + " .\n";
    return t;
}

std::string pluginTtl() {
    int minor = 0, micro = 0;
    versionParts(minor, micro);
    std::string t = kPrefixes;
    // The state property the presets and saved states hold.
    t += uri(kStateChunkUri) + "\n    a rdf:Property ;\n    rdfs:label \"state chunk\" ;\n";
    t += "    rdfs:comment \"The plug-in's whole state as the text every format of it saves.\" ;\n";
    t += "    rdfs:range atom:String .\n\n";
    t += uri(kPluginUri) + "\n    a lv2:Plugin , lv2:ModulatorPlugin , doap:Project ;\n";
    t += "    doap:name " + literal(kProductName) + " ;\n";
    t += "    rdfs:comment " + literal(kProductString) + " ;\n";
    t += "    doap:maintainer [ foaf:name " + literal(kVendorName) + " ] ;\n";
    t += "    lv2:minorVersion " + std::to_string(minor) + " ;\n    lv2:microVersion " + std::to_string(micro) + " ;\n";
    t += "    lv2:optionalFeature lv2:hardRTCapable , urid:map ;\n";
    t += "    lv2:extensionData state:interface ;\n";
    t += "    lv2:port\n";
    // Each port ends in a comma except the time port, whose full stop closes the whole plug-in
    // statement; a port added after it must take over that ending.
    for (int i = 0; i < kNumParams; ++i) t += controlPort(i) + " ,\n";
    // The class follows from the layout: indices below kAudioOutL are inputs, so both inputs must
    // stay numbered before the outputs.
    for (const FixedPort& port : kAudioPorts)
        t += fixedPort(port, port.index < kAudioOutL ? "lv2:InputPort , lv2:AudioPort" : "lv2:OutputPort , lv2:AudioPort",
                       "") +
             " ,\n";
    t += fixedPort(kLatencyPortInfo, "lv2:OutputPort , lv2:ControlPort",
                   " ;\n        lv2:designation lv2:latency ;\n        lv2:portProperty lv2:reportsLatency , lv2:integer ;\n"
                   "        lv2:minimum 0 ;\n        lv2:maximum 768000") +
         " ,\n";
    t += fixedPort(kTimePortInfo, "lv2:InputPort , atom:AtomPort",
                   " ;\n        atom:bufferType atom:Sequence ;\n        atom:supports time:Position ;\n"
                   "        lv2:portProperty lv2:connectionOptional") +
         " .\n";
    return t;
}

std::string presetsTtl() {
    std::string t = kPrefixes;
    auto core = std::make_unique<PluginCore>();
    for (int k = 0; k < kNumPresets; ++k) {
        // Must precede the reads below: parameter() and saveState() report the program loaded
        // last, and one core serves all the presets.
        core->setProgram(k);
        t += presetUri(k) + "\n    a pset:Preset ;\n    lv2:appliesTo " + uri(kPluginUri) + " ;\n";
        t += "    rdfs:label " + literal(core->programName(k)) + " ;\n    lv2:port";
        for (int i = 0; i < kNumParams; ++i)
            t += std::string(i == 0 ? "\n" : " ,\n") + "        [ lv2:symbol " +
                 literal(parameterTable()[static_cast<size_t>(i)].name) + " ; pset:value " +
                 number(portValue(i, core->parameter(i))) + " ]";
        // The chunk goes through literal() so that quotes or line breaks in it cannot end the
        // string early.
        t += " ;\n    state:state [\n        " + uri(kStateChunkUri) + " " + literal(core->saveState()) + "\n    ] .\n\n";
    }
    return t;
}

} // namespace zephyl::lv2
