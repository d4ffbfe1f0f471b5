// zephyl-render: offline rendering of audio files through the same engine, presets and state
// chunk as the plug-in. Reads and writes WAV, AIFF and FLAC with libsndfile; every bad input is
// answered with a message and exit status 2 before anything is written, and the output appears
// only when complete (written to a temporary file beside it, then renamed).

#include "demo_signal.h"
#include "integrated_loudness.h"
#include "render_options.h"

#include "plugin/factory_presets.h"
#include "plugin/parameters.h"
#include "plugin/plugin_instance.h"
#include "plugin/state_chunk.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zephyl;
using namespace zephyl::render;

namespace {

constexpr int kBadInput = 2;

struct Failure {
    std::string message;
};

struct Audio {
    std::vector<float> left, right;
    double sampleRate = 44100.0;
    int format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
};

std::string lowerExtension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

Audio readAudio(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) throw Failure{"input file not found: " + path};
    if (fs::is_directory(path, ec)) throw Failure{"input is a folder, not an audio file: " + path};
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) throw Failure{"cannot read " + path + " as audio (" + sf_strerror(nullptr) + ")"};
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> closer(file, sf_close);
    if (info.channels < 1 || info.frames < 1 || info.samplerate < 1) throw Failure{path + " holds no audio"};
    if (info.channels > 2)
        std::fprintf(stderr, "zephyl-render: %s has %d channels; the first two are processed\n", path.c_str(),
                     info.channels);
    const size_t frames = static_cast<size_t>(info.frames), channels = static_cast<size_t>(info.channels);
    std::vector<float> interleaved(frames * channels);
    const sf_count_t got = sf_readf_float(file, interleaved.data(), info.frames);
    if (got < 1) throw Failure{"cannot read the samples of " + path + " (" + sf_strerror(file) + ")"};
    Audio a;
    a.sampleRate = info.samplerate;
    a.format = info.format;
    a.left.resize(static_cast<size_t>(got));
    a.right.resize(static_cast<size_t>(got));
    for (size_t i = 0; i < static_cast<size_t>(got); ++i) {
        a.left[i] = interleaved[i * channels];
        a.right[i] = interleaved[i * channels + (channels > 1 ? 1 : 0)]; // mono feeds both channels
    }
    return a;
}

// The container from the output's extension (else the input's), the sample format of the input
// where that container takes it, else 24-bit PCM.
int outputFormat(const std::string& outPath, int inputFormat, double sampleRate) {
    const std::string ext = lowerExtension(outPath);
    int major = inputFormat & SF_FORMAT_TYPEMASK;
    if (ext == ".wav")
        major = SF_FORMAT_WAV;
    else if (ext == ".aif" || ext == ".aiff")
        major = SF_FORMAT_AIFF;
    else if (ext == ".flac")
        major = SF_FORMAT_FLAC;
    const int candidates[] = {inputFormat & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16};
    for (int sub : candidates) {
        SF_INFO probe{};
        probe.samplerate = static_cast<int>(sampleRate);
        probe.channels = 2;
        probe.format = major | sub;
        if (sf_format_check(&probe)) return probe.format;
    }
    throw Failure{"cannot write " + outPath + ": no stereo sample format fits that file type"};
}

// A temporary name beside the target, so the final rename never crosses file systems.
std::string temporaryBeside(const std::string& path) {
    const fs::path p(path);
    return (p.parent_path() / ("." + p.filename().string() + ".part-" + std::to_string(getpid()))).string();
}

void writeTextAtomically(const std::string& path, const std::string& text) {
    const std::string temp = temporaryBeside(path);
    {
        std::ofstream out(temp, std::ios::binary);
        out << text;
        if (!out.good()) {
            std::error_code ec;
            fs::remove(temp, ec);
            throw Failure{"cannot write " + path};
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw Failure{"cannot write " + path};
    }
}

void writeAudioAtomically(const std::string& path, const Audio& a, int format) {
    const std::string temp = temporaryBeside(path);
    SF_INFO info{};
    info.samplerate = static_cast<int>(a.sampleRate);
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(temp.c_str(), SFM_WRITE, &info);
    if (!file) throw Failure{"cannot create " + path + " (" + sf_strerror(nullptr) + ")"};
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    std::vector<float> interleaved(2 * a.left.size());
    for (size_t i = 0; i < a.left.size(); ++i) {
        interleaved[2 * i] = a.left[i];
        interleaved[2 * i + 1] = a.right[i];
    }
    const sf_count_t frames = static_cast<sf_count_t>(a.left.size());
    const bool complete = sf_writef_float(file, interleaved.data(), frames) == frames;
    const bool closed = sf_close(file) == 0;
    std::error_code ec;
    if (!complete || !closed) {
        fs::remove(temp, ec);
        throw Failure{"cannot write " + path + " (disk full or not writable)"};
    }
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw Failure{"cannot write " + path + " (" + ec.message() + ")"};
    }
}

std::string readWholeFile(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) throw Failure{"chunk file not found: " + path};
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) throw Failure{"cannot read chunk file " + path};
    return data;
}

class ProgressBar {
  public:
    explicit ProgressBar(bool enabled) : enabled(enabled), start(std::chrono::steady_clock::now()) {}
    // Drawn only once a render has taken about a second, at most ten times a second.
    void update(double fraction) {
        if (!enabled) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - start < std::chrono::seconds(1) || now - lastDraw < std::chrono::milliseconds(100)) return;
        lastDraw = now;
        drawn = true;
        constexpr int kWidth = 40;
        const int filled = static_cast<int>(fraction * kWidth);
        std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<size_t>(filled), '#').c_str(),
                     std::string(static_cast<size_t>(kWidth - filled), '.').c_str(),
                     static_cast<int>(fraction * 100));
        std::fflush(stderr);
    }
    void finish() {
        if (drawn) std::fprintf(stderr, "\r%60s\r", "");
    }

  private:
    bool enabled;
    bool drawn = false;
    std::chrono::steady_clock::time_point start, lastDraw{};
};

double peakDb(const Audio& a) {
    float peak = 0.0f;
    for (size_t i = 0; i < a.left.size(); ++i)
        peak = std::max({peak, std::fabs(a.left[i]), std::fabs(a.right[i])});
    return peak > 0.0f ? 20.0 * std::log10(peak) : -200.0;
}

double loudnessOf(const Audio& a) {
    return loudness::integratedLoudness(a.left.data(), a.right.data(), a.left.size(), a.sampleRate);
}

std::string levelText(double lkfs, const char* unit) {
    if (lkfs <= loudness::kSilentLkfs) return "silent";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f %s", lkfs, unit);
    return buffer;
}

void listPresets() {
    for (int i = 0; i < kNumPresets; ++i)
        std::printf("%3d  %-28s %s\n", i, factoryPreset(i).name, factoryPreset(i).category);
}

void listParameters() {
    const auto& table = parameterTable();
    for (int i = 0; i < kNumParams; ++i) {
        const ParamInfo& p = table[static_cast<size_t>(i)];
        std::printf("%2d  %-8s default %.2f", i, p.name, p.defaultValue);
        const auto names = choiceNames(p.list);
        if (!names.empty()) {
            std::printf("  choices:");
            for (size_t k = 0; k < names.size(); ++k)
                std::printf(" %zu %s", k, names[k]);
        }
        std::printf("\n");
    }
}

int run(const Options& o) {
    // Everything that can be wrong with the request is checked before any output is produced.
    Audio in;
    std::string inputName = o.inputPath;
    if (o.inputPath.empty()) {
        std::error_code ec;
        if (!o.demoAsked && fs::exists(o.outputPath, ec))
            throw Failure{o.outputPath + " already exists: give IN OUT to render a file, or --demo " +
                          o.outputPath + " to replace it with the demo"};
        const std::vector<float> demo = demoSignal(44100.0, o.tempoBpm);
        in.left.resize(demo.size() / 2);
        in.right.resize(demo.size() / 2);
        for (size_t i = 0; i < in.left.size(); ++i) {
            in.left[i] = demo[2 * i];
            in.right[i] = demo[2 * i + 1];
        }
        inputName = "demo";
    } else {
        in = readAudio(o.inputPath);
    }
    const int format = outputFormat(o.outputPath, in.format, in.sampleRate);

    auto instance = std::make_unique<PluginInstance>();
    if (in.sampleRate > 1000.0) instance->engine.setSampleRate(static_cast<float>(in.sampleRate));
    setProgram(*instance, o.preset.value_or(0));
    if (!o.chunkPath.empty()) {
        const std::string chunk = readWholeFile(o.chunkPath);
        if (!readStateChunk(*instance, chunk.data(), chunk.size()))
            throw Failure{o.chunkPath + " is not a state chunk this plug-in can read"};
    }
    for (const auto& [index, value] : o.parameters)
        storeParameter(*instance, index, value);

    // Render with the transport running from bar 1, as a host plays a song from its start.
    const size_t inputFrames = in.left.size();
    const size_t total = inputFrames + static_cast<size_t>(std::lround(o.tailSeconds * in.sampleRate));
    in.left.resize(total, 0.0f);
    in.right.resize(total, 0.0f);
    Audio out;
    out.sampleRate = in.sampleRate;
    out.left.assign(total, 0.0f);
    out.right.assign(total, 0.0f);
    const bool bypassed = instance->userBypass.load();
    if (bypassed)
        std::fprintf(stderr, "zephyl-render: the chunk has the plug-in bypassed; the input passes through\n");

    ProgressBar progress(isatty(STDERR_FILENO) == 1);
    const auto started = std::chrono::steady_clock::now();
    const size_t block = static_cast<size_t>(o.blockSize);
    for (size_t pos = 0; pos < total; pos += block) {
        const size_t n = std::min(block, total - pos);
        if (bypassed) {
            std::copy_n(in.left.begin() + static_cast<long>(pos), n,
                        out.left.begin() + static_cast<long>(pos));
            std::copy_n(in.right.begin() + static_cast<long>(pos), n,
                        out.right.begin() + static_cast<long>(pos));
        } else {
            const double ppq = static_cast<double>(pos) / in.sampleRate * o.tempoBpm / 60.0;
            instance->engine.processEngineBlock(
                in.left.data() + pos, in.right.data() + pos, out.left.data() + pos, out.right.data() + pos,
                static_cast<int>(n), true, static_cast<float>(o.tempoBpm), ppq);
        }
        progress.update(static_cast<double>(pos + n) / static_cast<double>(total));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    progress.finish();

    writeAudioAtomically(o.outputPath, out, format);
    if (!o.saveChunkPath.empty()) writeTextAtomically(o.saveChunkPath, writeStateChunk(*instance));

    const double duration = static_cast<double>(total) / in.sampleRate;
    const double loudIn = loudnessOf(in), loudOut = loudnessOf(out);
    const int program = instance->currentProgram;
    std::printf("%s -> %s: %.2f s, preset %d \"%s\", peak %.1f dBFS, loudness %s -> %s", inputName.c_str(),
                o.outputPath.c_str(), duration, program,
                instance->programNames[static_cast<size_t>(program)].c_str(), peakDb(out),
                levelText(loudIn, "LUFS").c_str(), levelText(loudOut, "LUFS").c_str());
    if (loudIn > loudness::kSilentLkfs && loudOut > loudness::kSilentLkfs)
        std::printf(" (%+.1f LU)", loudOut - loudIn);
    std::printf(", %.0f\u00d7 real time\n", seconds > 0.0 ? duration / seconds : 0.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParseResult parsed = parseCommandLine(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "zephyl-render: %s\nTry zephyl-render --help\n", parsed.error.c_str());
        return kBadInput;
    }
    const Options& o = parsed.options;
    if (o.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (o.listPresets) {
        listPresets();
        return 0;
    }
    if (o.listParameters) {
        listParameters();
        return 0;
    }
    try {
        return run(o);
    } catch (const Failure& f) {
        std::fprintf(stderr, "zephyl-render: %s\n", f.message.c_str());
        return kBadInput;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zephyl-render: internal error: %s\n", e.what());
        return 1;
    }
}
