// The host tests' audio files: writes a test signal, compares two renders sample by sample and
// checks that a render is sane. libsndfile reads every file as floats, so a comparison sees the
// samples as the hosts wrote them.
//
//   wav_tool signal OUT.wav SECONDS RATE       32-bit float stereo: a chord with a beat
//   wav_tool compare A.wav B.wav MAX_DIFF      same length, |a - b| <= MAX_DIFF everywhere
//   wav_tool sane A.wav DRY.wav                finite, not silent, not the dry input
// Prints what it found; exit status 0 when the check holds, 1 when not, 2 on bad use.

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Audio {
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;
};

bool readAudio(const char* path, Audio& audio) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (!file) {
        std::fprintf(stderr, "wav_tool: cannot read %s: %s\n", path, sf_strerror(nullptr));
        return false;
    }
    audio.channels = info.channels;
    audio.rate = info.samplerate;
    audio.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t got = sf_readf_float(file, audio.samples.data(), info.frames);
    sf_close(file);
    audio.samples.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
    return true;
}

int writeSignal(const char* path, double seconds, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path, SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "wav_tool: cannot write %s\n", path);
        return 1;
    }
    const auto frames = static_cast<size_t>(seconds * rate);
    std::vector<float> data(frames * 2);
    uint32_t noise = 12345;
    const double pi = 3.14159265358979323846;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        noise = noise * 1664525u + 1013904223u;
        const bool hit = i % static_cast<size_t>(rate / 4) < static_cast<size_t>(rate / 100);
        const double n = hit ? 0.3 * (static_cast<double>(noise >> 9) / 8388608.0 - 1.0) : 0.0;
        data[2 * i] = static_cast<float>(0.2 * (std::sin(2 * pi * 220 * t) + 0.5 * std::sin(2 * pi * 330 * t)) + n);
        data[2 * i + 1] = static_cast<float>(0.2 * std::sin(2 * pi * 277 * t) + n);
    }
    const bool ok = sf_writef_float(file, data.data(), static_cast<sf_count_t>(frames)) == static_cast<sf_count_t>(frames);
    return sf_close(file) == 0 && ok ? 0 : 1;
}

int compare(const char* a, const char* b, double maxDiff) {
    Audio x, y;
    if (!readAudio(a, x) || !readAudio(b, y)) return 1;
    if (x.channels != y.channels || x.samples.size() != y.samples.size()) {
        std::printf("shapes differ: %d ch %zu samples against %d ch %zu samples\n", x.channels, x.samples.size(),
                    y.channels, y.samples.size());
        return 1;
    }
    double worst = 0.0;
    size_t at = 0, differing = 0;
    for (size_t i = 0; i < x.samples.size(); ++i) {
        const double d = std::fabs(static_cast<double>(x.samples[i]) - y.samples[i]);
        if (!(d <= worst)) worst = d, at = i;
        if (x.samples[i] != y.samples[i]) ++differing;
    }
    std::printf("%zu samples, %zu differ, largest difference %.3g at frame %zu\n", x.samples.size(), differing, worst,
                at / static_cast<size_t>(x.channels));
    return worst <= maxDiff ? 0 : 1;
}

int sane(const char* path, const char* dryPath) {
    Audio x, dry;
    if (!readAudio(path, x) || !readAudio(dryPath, dry)) return 1;
    double peak = 0.0;
    size_t changed = 0;
    for (size_t i = 0; i < x.samples.size(); ++i) {
        if (!std::isfinite(x.samples[i])) {
            std::printf("sample %zu is not finite\n", i);
            return 1;
        }
        peak = std::fmax(peak, std::fabs(x.samples[i]));
        if (i < dry.samples.size() && x.samples[i] != dry.samples[i]) ++changed;
    }
    std::printf("%zu samples, peak %.3f, %zu differ from the dry input\n", x.samples.size(), peak, changed);
    return x.samples.size() == dry.samples.size() && peak > 0.01 && changed > x.samples.size() / 2 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "signal" && argc == 5) return writeSignal(argv[2], std::atof(argv[3]), std::atoi(argv[4]));
    if (mode == "compare" && argc == 5) return compare(argv[2], argv[3], std::atof(argv[4]));
    if (mode == "sane" && argc == 4) return sane(argv[2], argv[3]);
    std::fprintf(stderr, "usage: wav_tool signal OUT SECONDS RATE | compare A B MAX_DIFF | sane A DRY\n");
    return 2;
}
