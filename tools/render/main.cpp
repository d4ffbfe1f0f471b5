// zephyl-render: offline rendering of audio files through the same engine, presets and state
// chunk as the plug-in. Reads and writes WAV, AIFF and FLAC with libsndfile, block by block, so
// memory does not grow with the file's length. Every bad request is answered with a message and
// exit status 2 before anything is written; outputs appear only when all of them are complete
// (output_files.h).

#include "demo_signal.h"
#include "integrated_loudness.h"
#include "output_files.h"
#include "render_options.h"

#include "core/factory_presets.h"
#include "core/parameters.h"
#include "core/plugin_core.h"
#include "core/state_chunk.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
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

using SoundFile = std::unique_ptr<SNDFILE, int (*)(SNDFILE*)>;

std::string lowerExtension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// libsndfile's reason for a failure, without its "No Error." when it has none.
std::string sndfileReason(SNDFILE* file) {
    std::string text = sf_strerror(file);
    if (text.empty() || text.find("No Error") != std::string::npos)
        return "the file is damaged or incomplete";
    for (const char* prefix : {"System error : ", "Error : "})
        if (text.rfind(prefix, 0) == 0) text.erase(0, std::strlen(prefix));
    while (!text.empty() && (text.back() == '.' || text.back() == '\n'))
        text.pop_back();
    return text;
}

// Where the frames to render come from: the input file, read as it is rendered, or the demo.
class Source {
  public:
    virtual ~Source() = default;
    // Up to n frames into left and right (mono feeds both); fewer only at the end.
    virtual size_t read(float* left, float* right, size_t n) = 0;
    double sampleRate = 44100.0;
    int format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    double expectedFrames = 0.0; // what the header promises, for the progress bar only
};

class FileSource : public Source {
  public:
    FileSource(const std::string& path, size_t maxBlock) : path(path), file(nullptr, sf_close) {
        std::error_code ec;
        if (fs::is_directory(path, ec)) throw Failure{"input is a folder, not an audio file: " + path};
        SF_INFO info{};
        file.reset(sf_open(path.c_str(), SFM_READ, &info));
        if (!file)
            throw Failure{"cannot read " + path + " as audio: " + sndfileReason(nullptr) +
                          " (WAV, AIFF and FLAC are understood)"};
        if (info.channels < 1 || info.samplerate < 1) throw Failure{path + " holds no audio"};
        if (info.channels > 2)
            std::fprintf(stderr, "zephyl-render: %s has %d channels; the first two are processed\n",
                         path.c_str(), info.channels);
        channels = static_cast<size_t>(info.channels);
        sampleRate = info.samplerate;
        format = info.format;
        expectedFrames = static_cast<double>(info.frames);
        interleaved.resize(maxBlock * channels);
    }

    size_t read(float* left, float* right, size_t n) override {
        // The header's length is not trusted: a file ends where its samples end.
        const sf_count_t got = sf_readf_float(file.get(), interleaved.data(), static_cast<sf_count_t>(n));
        if (got < 0 || sf_error(file.get()) != SF_ERR_NO_ERROR)
            throw Failure{"cannot read the samples of " + path + ": " + sndfileReason(file.get())};
        const size_t frames = static_cast<size_t>(got);
        for (size_t i = 0; i < frames; ++i) {
            left[i] = interleaved[i * channels];
            right[i] = interleaved[i * channels + (channels > 1 ? 1 : 0)];
        }
        return frames;
    }

  private:
    std::string path;
    SoundFile file;
    size_t channels = 1;
    std::vector<float> interleaved;
};

class DemoSource : public Source {
  public:
    explicit DemoSource(double tempoBpm) : samples(demoSignal(44100.0, tempoBpm)) {
        sampleRate = 44100.0;
        expectedFrames = static_cast<double>(samples.size() / 2);
    }
    size_t read(float* left, float* right, size_t n) override {
        const size_t frames = std::min(n, samples.size() / 2 - position);
        for (size_t i = 0; i < frames; ++i, ++position) {
            left[i] = samples[2 * position];
            right[i] = samples[2 * position + 1];
        }
        return frames;
    }

  private:
    std::vector<float> samples;
    size_t position = 0;
};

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
    throw Failure{"cannot write " + outPath + ": that file type cannot hold stereo audio at " +
                  std::to_string(static_cast<long>(sampleRate)) + " Hz"};
}

// The audio output: libsndfile writing into the pending output's temporary file.
class AudioWriter {
  public:
    AudioWriter(PendingOutput& output, int format, double sampleRate)
        : output(output), file(nullptr, sf_close) {
        SF_INFO info{};
        info.samplerate = static_cast<int>(sampleRate);
        info.channels = 2;
        info.format = format;
        file.reset(sf_open_fd(output.descriptor(), SFM_WRITE, &info, SF_FALSE));
        if (!file)
            throw Failure{"cannot write " + output.target() + ": " + sndfileReason(nullptr) + " (" +
                          std::to_string(info.samplerate) + " Hz stereo)"};
        sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }

    void write(const float* left, const float* right, size_t n) {
        interleaved.resize(2 * n);
        for (size_t i = 0; i < n; ++i) {
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
        }
        errno = 0;
        if (sf_writef_float(file.get(), interleaved.data(), static_cast<sf_count_t>(n)) !=
            static_cast<sf_count_t>(n))
            fail(errno);
    }

    // Completes the header, then flushes and closes the file.
    void finish() {
        errno = 0;
        const int status = sf_close(file.release());
        if (status != 0) fail(errno, status);
        output.finish();
    }

  private:
    [[noreturn]] void fail(int savedErrno, int status = 0) {
        std::string reason = savedErrno ? systemReason(savedErrno)
                             : status   ? sf_error_number(status)
                                        : sndfileReason(file.get());
        throw Failure{"cannot write " + output.target() + ": " + reason};
    }

    PendingOutput& output;
    SoundFile file;
    std::vector<float> interleaved;
};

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
    std::unique_ptr<Source> in;
    std::string inputName = o.inputPath;
    const size_t block = static_cast<size_t>(o.blockSize);
    if (o.inputPath.empty()) {
        std::error_code ec;
        if (!o.demoAsked && fs::exists(o.outputPath, ec))
            throw Failure{o.outputPath + " already exists: give IN OUT to render a file, or --demo " +
                          o.outputPath + " to replace it with the demo"};
        in = std::make_unique<DemoSource>(o.tempoBpm);
        inputName = "demo";
    }

    std::vector<NamedFile> files;
    if (!o.inputPath.empty()) files.push_back({"the input", o.inputPath, false});
    if (!o.chunkPath.empty()) files.push_back({"the --chunk file", o.chunkPath, false});
    files.push_back({"the output", o.outputPath, true});
    if (!o.saveChunkPath.empty()) files.push_back({"the --save-chunk file", o.saveChunkPath, true});
    checkFiles(files);

    if (!in) in = std::make_unique<FileSource>(o.inputPath, block);
    const double rate = in->sampleRate;
    const int format = outputFormat(o.outputPath, in->format, rate);

    auto instance = std::make_unique<PluginCore>();
    if (rate > 1000.0) instance->engine.setSampleRate(static_cast<float>(rate));
    instance->setProgram(o.preset.value_or(0));
    if (!o.chunkPath.empty()) {
        const std::string chunk = readWholeFile(o.chunkPath);
        if (!instance->loadState(chunk.data(), chunk.size()))
            throw Failure{o.chunkPath + " is not a state chunk this plug-in can read"};
    }
    for (const auto& [index, value] : o.parameters)
        instance->setParameter(index, value);

    // The first block is read before any output exists: a file without samples writes nothing.
    std::vector<float> inL(block), inR(block), outL(block), outR(block);
    size_t have = in->read(inL.data(), inR.data(), block);
    if (have == 0 && !o.inputPath.empty())
        throw Failure{o.inputPath + " holds no audio samples (the file ends after its header)"};

    installInterruptCleanup();
    PendingOutput audioFile(o.outputPath);
    std::unique_ptr<PendingOutput> chunkFile;
    if (!o.saveChunkPath.empty()) chunkFile = std::make_unique<PendingOutput>(o.saveChunkPath);
    AudioWriter writer(audioFile, format, rate);

    const bool bypassed = instance->userBypass.load();
    if (bypassed)
        std::fprintf(stderr, "zephyl-render: the chunk has the plug-in bypassed; the input passes through\n");

    // Render with the transport running from bar 1, as a host plays a song from its start; the
    // tail is silence after the input, in the same blocks.
    const size_t tailFrames = static_cast<size_t>(std::lround(o.tailSeconds * rate));
    const double expected = std::max(1.0, in->expectedFrames + static_cast<double>(tailFrames));
    loudness::LoudnessMeter loudIn(rate), loudOut(rate);
    float peak = 0.0f;
    size_t tailLeft = tailFrames;
    bool inputDone = have < block;
    ProgressBar progress(isatty(STDERR_FILENO) == 1);
    const auto started = std::chrono::steady_clock::now();
    size_t pos = 0;
    for (bool first = true;; first = false) {
        if (!first) {
            have = inputDone ? 0 : in->read(inL.data(), inR.data(), block);
            if (have < block) inputDone = true;
        }
        const size_t silence = std::min(block - have, tailLeft);
        std::fill_n(inL.begin() + static_cast<long>(have), silence, 0.0f);
        std::fill_n(inR.begin() + static_cast<long>(have), silence, 0.0f);
        tailLeft -= silence;
        const size_t n = have + silence;
        if (n == 0) break;
        if (bypassed) {
            std::copy_n(inL.begin(), n, outL.begin());
            std::copy_n(inR.begin(), n, outR.begin());
        } else {
            const double ppq = static_cast<double>(pos) / rate * o.tempoBpm / 60.0;
            instance->engine.processEngineBlock(inL.data(), inR.data(), outL.data(), outR.data(),
                                                static_cast<int>(n), true, static_cast<float>(o.tempoBpm),
                                                ppq);
        }
        writer.write(outL.data(), outR.data(), n);
        loudIn.add(inL.data(), inR.data(), n);
        loudOut.add(outL.data(), outR.data(), n);
        for (size_t i = 0; i < n; ++i)
            peak = std::max({peak, std::fabs(outL[i]), std::fabs(outR[i])});
        pos += n;
        progress.update(std::min(1.0, static_cast<double>(pos) / expected));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    progress.finish();

    writer.finish();
    if (chunkFile) {
        chunkFile->write(instance->saveState());
        chunkFile->finish();
    }
    std::vector<PendingOutput*> outputs{&audioFile};
    if (chunkFile) outputs.push_back(chunkFile.get());
    PendingOutput::commitAll(outputs);

    const double duration = static_cast<double>(pos) / rate;
    const double lkfsIn = loudIn.integratedLkfs(), lkfsOut = loudOut.integratedLkfs();
    const int program = instance->currentProgram();
    std::printf("%s -> %s: %.2f s, preset %d \"%s\", peak %.1f dBFS, loudness %s -> %s", inputName.c_str(),
                o.outputPath.c_str(), duration, program,
                instance->programName(static_cast<size_t>(program)).c_str(),
                peak > 0.0f ? 20.0 * std::log10(peak) : -200.0, levelText(lkfsIn, "LUFS").c_str(),
                levelText(lkfsOut, "LUFS").c_str());
    if (lkfsIn > loudness::kSilentLkfs && lkfsOut > loudness::kSilentLkfs)
        std::printf(" (%+.1f LU)", lkfsOut - lkfsIn);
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
