// Fuzz target for the release-manifest reader: a manifest is outside input from the network or a
// file. The field extractor and the entry parser must stay inside the given bytes, never crash,
// and keep their own promises: a string field never holds more than its text, an object field is
// braced, and an accepted entry has a non-empty version and url and a build of at least 1.

#include "update/manifest.h"
#include "update/update_settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

using namespace zephyl::update;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that reading one byte past the end is caught by AddressSanitizer.
    std::unique_ptr<char[]> exact(new char[size ? size : 1]);
    if (size) std::memcpy(exact.get(), data, size);
    const std::string_view text(exact.get(), size);

    for (const char* key : {"plugins", "OrvaneZephyl", "version", "build", "url", "notes"}) {
        for (JsonKind kind : {JsonKind::String, JsonKind::Object, JsonKind::Number}) {
            const std::string field = jsonField(text, key, kind);
            if (field.size() > size) std::abort();
            if (kind == JsonKind::Object && !field.empty() && (field.front() != '{' || field.back() != '}'))
                std::abort();
        }
    }
    if (const auto entry = parseManifestEntry(text, "OrvaneZephyl")) {
        if (entry->version.empty() || entry->url.empty() || entry->build == 0) std::abort();
        (void)isUpdateAvailable(kInstalledBuild, kInstalledVersion, entry->build, entry->version);
    }
    (void)parseVersion(text);
    return 0;
}
