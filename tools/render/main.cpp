// zephyl-render: offline rendering of audio files through the same engine, presets and state
// chunk as the plug-in. Reads and writes audio files with libsndfile (WAV, AIFF, FLAC, Ogg, MP3
// and the rest it knows), block by block, so memory does not grow with the file's length. Every bad request is answered with a message and
// exit status 2 before anything is written; outputs appear only when all of them are complete
// (output_files.h).

#include "demo_signal.h"
#include "integrated_loudness.h"
#include "output_files.h"
#include "render_options.h"

#include "core/factory_presets.h"
#include "core/parameters.h"
#include "core/plugin_core.h"
#include "core/product.h"
#include "core/state_chunk.h"
#include "zephyl_version.h"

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
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace zephyl;
using namespace zephyl::render;

namespace {

constexpr int kBadInput = 2;
// Below 8 kHz the engine's fixed-frequency stages (the EQ, the tone stage) fold over Nyquist; a
// header claiming 1 Hz or 2 MHz is a damaged file, not material to render.
constexpr int kMinSampleRate = 8000;
constexpr int kMaxSampleRate = 768000;

using SoundFile = std::unique_ptr<SNDFILE, int (*)(SNDFILE*)>;

// The result keeps its dot, as in ".wav" for "Song.WAV", and is empty for a name without an
// extension. The cast to unsigned char matters because tolower is undefined for negative char
// values.
std::string lowerExtension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// libsndfile's reason for a failure, without its "No Error." when it has none.
std::string sndfileReason(SNDFILE* file) {
    // A null file asks for the error of the last failed open, which is how the callers use it when
    // no handle exists.
    std::string text = sf_strerror(file);
    if (text.empty() || text.find("No Error") != std::string::npos)
        return "the file is damaged or incomplete";
    // The callers embed the reason in a sentence of their own, so the label in front and the full
    // stop or line break behind are cut: "System error : Disk full." becomes "Disk full".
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
    virtual void reportWarnings() const {}
    double sampleRate = 44100.0;
    int format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    double expectedFrames = 0.0; // what the header promises, for the progress bar only
};

// What libsndfile wrote into its log for the last failed open: its summary lists the sample
// rate and channel count the header gave ("Sample rate :   0").
std::string headerValue(const char* label) {
    char log[8192] = {};
    sf_command(nullptr, SFC_GET_LOG_INFO, log, sizeof log);
    const std::string text = log;
    const size_t at = text.rfind(label);
    if (at == std::string::npos) return {};
    const size_t colon = text.find(':', at);
    if (colon == std::string::npos) return {};
    const size_t start = text.find_first_not_of(' ', colon + 1);
    const size_t end = text.find('\n', colon);
    return start == std::string::npos ? std::string() : text.substr(start, end - start);
}

std::string rateRangeText() {
    return "zephyl-render renders " + std::to_string(kMinSampleRate / 1000) + " kHz to " +
           std::to_string(kMaxSampleRate / 1000) + " kHz";
}

class FileSource : public Source {
  public:
    FileSource(const std::string& path, size_t maxBlock) : path(path), file(nullptr, sf_close) {
        std::error_code ec;
        if (fs::is_directory(path, ec)) throw Failure{"input is a folder, not an audio file: " + path};
        SF_INFO info{};
        file.reset(sf_open(path.c_str(), SFM_READ, &info));
        if (!file) {
            // libsndfile refuses a header without a rate or channels as an "incomplete SF_INFO".
            if (std::string(sf_strerror(nullptr)).find("SF_INFO") != std::string::npos) {
                const std::string rate = headerValue(" Sample rate"), channels = headerValue(" Channels");
                if (rate == "0")
                    throw Failure{path + " claims a sample rate of 0 Hz (a damaged header); " + rateRangeText()};
                if (channels == "0") throw Failure{path + " holds no audio channels (a damaged header)"};
                throw Failure{path + " has a damaged header: no usable sample rate or channel count"};
            }
            throw Failure{"cannot read " + path + " as audio: " + sndfileReason(nullptr) +
                          " (WAV, AIFF, FLAC, Ogg and MP3 are understood)"};
        }
        if (info.channels < 1) throw Failure{path + " holds no audio"};
        if (info.samplerate < kMinSampleRate || info.samplerate > kMaxSampleRate)
            throw Failure{path + " claims a sample rate of " + std::to_string(info.samplerate) + " Hz; " +
                          rateRangeText()};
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
        if (endedEarly) return 0;
        // The header's length is not trusted: a file ends where its samples end. A file that
        // stops decoding part-way (cut short, damaged) keeps the frames decoded before that.
        const sf_count_t got = sf_readf_float(file.get(), interleaved.data(), static_cast<sf_count_t>(n));
        if (got < 0 || sf_error(file.get()) != SF_ERR_NO_ERROR) {
            if (got <= 0 && framesRead == 0)
                throw Failure{"cannot read the samples of " + path + ": " + sndfileReason(file.get())};
            endedEarly = true;
            earlyEndReason = sndfileReason(file.get());
        }
        const size_t frames = got > 0 ? static_cast<size_t>(got) : 0;
        for (size_t i = 0; i < frames; ++i) {
            left[i] = finiteOrZero(interleaved[i * channels]);
            right[i] = channels > 1 ? finiteOrZero(interleaved[i * channels + 1]) : left[i];
        }
        framesRead += frames;
        return frames;
    }

    // Said once the render is done, when it has something to say.
    void reportWarnings() const {
        if (nonFinite > 0)
            std::fprintf(stderr,
                         "zephyl-render: warning: %s holds %zu sample%s that %s not a number (NaN) or "
                         "infinite; rendered as silence (0)\n",
                         path.c_str(), nonFinite, nonFinite == 1 ? "" : "s", nonFinite == 1 ? "is" : "are");
        if (endedEarly)
            std::fprintf(stderr,
                         "zephyl-render: warning: %s ends early (%s); rendered the %zu frames (%.2f s) "
                         "that decode\n",
                         path.c_str(), earlyEndReason.c_str(), framesRead,
                         static_cast<double>(framesRead) / sampleRate);
    }

  private:
    // A NaN or an infinity would stay in the engine's filters and delay lines for good.
    float finiteOrZero(float x) {
        if (std::isfinite(x)) return x;
        ++nonFinite;
        return 0.0f;
    }

    std::string path;
    SoundFile file;
    size_t channels = 1;
    std::vector<float> interleaved;
    size_t framesRead = 0;
    size_t nonFinite = 0;
    bool endedEarly = false;
    std::string earlyEndReason;
};

// Holds the complete demo in memory from construction on, unlike the file source, and hands it out
// in blocks.
class DemoSource : public Source {
  public:
    explicit DemoSource(double tempoBpm) : samples(demoSignal(44100.0, tempoBpm)) {
        sampleRate = 44100.0;
        expectedFrames = static_cast<double>(samples.size() / 2);
    }
    size_t read(float* left, float* right, size_t n) override {
        // The remaining frames bound the copy, so position stops exactly at the end and later
        // calls return 0.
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

// Sample formats tried for an output, best first after the input's own: PCM for the PCM
// containers, the codec of the lossy ones, float for those that take nothing else.
constexpr int kOutputSubtypes[] = {SF_FORMAT_PCM_24,         SF_FORMAT_PCM_16, SF_FORMAT_VORBIS,
                                   SF_FORMAT_MPEG_LAYER_III, SF_FORMAT_FLOAT};

bool canHoldStereo(int major, int sub, int sampleRate) {
    SF_INFO probe{};
    probe.samplerate = sampleRate;
    probe.channels = 2;
    probe.format = major | sub;
    return sf_format_check(&probe) != 0;
}

// The file types this libsndfile writes in stereo, by lower-case extension without the dot:
// its own list of types with their extensions, and the names people use for some of them.
const std::map<std::string, int>& writableTypes() {
    static const std::map<std::string, int> types = [] {
        std::map<std::string, int> byExtension;
        auto add = [&](const std::string& ext, int major) {
            for (int sub : kOutputSubtypes)
                if (canHoldStereo(major, sub, 48000)) {
                    byExtension.emplace(ext, major); // the first type listed for an extension
                    return;
                }
        };
        add("wav", SF_FORMAT_WAV); // before NIST Sphere and WAVEX, which share the extension
        add("aif", SF_FORMAT_AIFF);
        add("ogg", SF_FORMAT_OGG);
        add("mp3", SF_FORMAT_MPEG);
        int count = 0;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
        for (int i = 0; i < count; ++i) {
            SF_FORMAT_INFO info{};
            info.format = i;
            if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) == 0 && info.extension)
                add(info.extension, info.format);
        }
        return byExtension;
    }();
    return types;
}

// The container from the output's extension (the input's when it has none), checked before
// anything is read or written.
int outputContainer(const std::string& outPath) {
    std::string ext = lowerExtension(outPath);
    if (ext.empty()) return 0;
    ext.erase(0, 1);
    const auto& types = writableTypes();
    const auto found = types.find(ext);
    if (found != types.end()) return found->second;
    std::string known;
    for (const auto& [name, major] : types)
        known += (known.empty() ? "." : ", .") + name;
    throw Failure{"cannot write " + outPath + ": ." + ext + " is not an audio file type this renderer writes; "
                  "give OUT one of " + known};
}

// The input's PCM or float sample format where the output's container takes it, else the
// first of kOutputSubtypes that it takes at this rate. A codec is not carried over: libsndfile
// accepts "WAV with Vorbis" as a format and then cannot write it.
int outputFormat(const std::string& outPath, int container, int inputFormat, double sampleRate) {
    const int major = container ? container : inputFormat & SF_FORMAT_TYPEMASK;
    const int rate = static_cast<int>(sampleRate);
    const int inputSub = inputFormat & SF_FORMAT_SUBMASK;
    const bool plainSamples = inputSub == SF_FORMAT_PCM_S8 || inputSub == SF_FORMAT_PCM_U8 ||
                              inputSub == SF_FORMAT_PCM_16 || inputSub == SF_FORMAT_PCM_24 ||
                              inputSub == SF_FORMAT_PCM_32 || inputSub == SF_FORMAT_FLOAT ||
                              inputSub == SF_FORMAT_DOUBLE;
    if (plainSamples && canHoldStereo(major, inputSub, rate)) return major | inputSub;
    for (int sub : kOutputSubtypes)
        if (canHoldStereo(major, sub, rate)) return major | sub;
    throw Failure{"cannot write " + outPath + ": that file type cannot hold stereo audio at " +
                  std::to_string(rate) + " Hz"};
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
        const int sub = format & SF_FORMAT_SUBMASK;
        if (sub == SF_FORMAT_VORBIS || sub == SF_FORMAT_OPUS || sub == SF_FORMAT_MPEG_LAYER_III) {
            // A render is a master, not a preview: the lossy codecs at high quality (0 is best;
            // MP3 at a constant 320 kbit/s, Vorbis at quality 0.9).
            if (sub == SF_FORMAT_MPEG_LAYER_III) {
                int mode = SF_BITRATE_MODE_CONSTANT;
                sf_command(file.get(), SFC_SET_BITRATE_MODE, &mode, sizeof mode);
            }
            double level = 0.1;
            sf_command(file.get(), SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
        }
    }

    void write(const float* left, const float* right, size_t n) {
        interleaved.resize(2 * n);
        for (size_t i = 0; i < n; ++i) {
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
        }
        // Cleared first, so that a nonzero errno after a short write comes from this call and not
        // from something earlier.
        errno = 0;
        if (sf_writef_float(file.get(), interleaved.data(), static_cast<sf_count_t>(n)) !=
            static_cast<sf_count_t>(n))
            fail(errno);
    }

    // Completes the header, then flushes and closes the file.
    void finish() {
        errno = 0;
        // The handle is released before closing, so the smart pointer cannot close it a second
        // time if fail throws. Only after libsndfile has written its last bytes may the descriptor
        // be synced and closed.
        const int status = sf_close(file.release());
        if (status != 0) fail(errno, status);
        output.finish();
    }

  private:
    // Picks the most specific reason available: the system error, then the status from sf_close,
    // then the handle's own message. The last needs the file still open, so finish passes a status
    // instead.
    [[noreturn]] void fail(int savedErrno, int status = 0) {
        std::string reason = savedErrno ? systemReason(savedErrno)
                             : status   ? sf_error_number(status)
                                        : sndfileReason(file.get());
        throw Failure{"cannot write " + output.target() + ": " + reason};
    }

    // Borrowed, so the output has to outlive the writer. In run it is declared earlier and thus
    // destroyed later, which lets libsndfile close while the descriptor is still open.
    PendingOutput& output;
    SoundFile file;
    std::vector<float> interleaved;
};

std::string readWholeFile(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) throw Failure{"chunk file not found: " + path};
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that exists but cannot be opened sets the fail state without end of file, and ends up
    // here instead of returning as an empty chunk.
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
        // The fraction must lie between 0 and 1: above 1 the count of dots would go negative and
        // turn into a huge size_t. At 0.5 the bar shows 20 marks and 20 dots.
        const int filled = static_cast<int>(fraction * kWidth);
        std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<size_t>(filled), '#').c_str(),
                     std::string(static_cast<size_t>(kWidth - filled), '.').c_str(),
                     static_cast<int>(fraction * 100));
        std::fflush(stderr);
    }
    void finish() {
        // The bar takes 47 columns, so 60 blanks wipe it and the summary starts on a clean line.
        // Nothing is printed if no bar was drawn.
        if (drawn) std::fprintf(stderr, "\r%60s\r", "");
    }

  private:
    bool enabled;
    bool drawn = false;
    std::chrono::steady_clock::time_point start, lastDraw{};
};

std::string levelText(double lkfs, const char* unit) {
    // The silence value marks a missing measurement, so it is shown as a word instead of a number.
    if (lkfs <= loudness::kSilentLkfs) return "silent";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f %s", lkfs, unit);
    return buffer;
}

void listPresets() {
    for (int i = 0; i < kNumPresets; ++i)
        std::printf("%s  %-28s %s\n", presetNumberText(i).c_str(), factoryPreset(i).name, factoryPreset(i).category);
}

// Each parameter with its default and what its values mean: a continuous one's range in its
// unit, a switch's two words, a choice's names (each also takes its normalised value k / (n - 1)).
void listParameters() {
    const auto& table = parameterTable();
    for (int i = 0; i < kNumParams; ++i) {
        const ParamInfo& p = table[static_cast<size_t>(i)];
        std::printf("%2d  %-8s default %.2f (%s)", i, p.name, p.defaultValue,
                    parameterText(i, p.defaultValue, 0).c_str());
        switch (p.kind) {
        case ParamKind::Continuous:
            if (p.law == ParamLaw::DelayTime)
                std::printf("  range by delay mode, %s..%s ms (BBD)", parameterText(i, 0.0f, 0).c_str(),
                            parameterText(i, 1.0f, 0).c_str());
            else
                std::printf("  range %s..%s%s%s", parameterText(i, 0.0f, 0).c_str(), parameterText(i, 1.0f, 0).c_str(),
                            *p.unit ? " " : "", p.unit);
            break;
        case ParamKind::Switch:
            std::printf("  switch: %s / %s", parameterText(i, 0.0f, 0).c_str(), parameterText(i, 1.0f, 0).c_str());
            break;
        case ParamKind::Choice:
            std::printf("  choices:");
            for (int k = 0; k < p.choices; ++k) std::printf(" %s", parameterText(i, choiceValue(k, p.choices), 0).c_str());
            break;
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
    checkFiles(files, o.force);
    const int container = outputContainer(o.outputPath);

    if (!in) in = std::make_unique<FileSource>(o.inputPath, block);
    const double rate = in->sampleRate;
    const int format = outputFormat(o.outputPath, container, in->format, rate);

    auto instance = std::make_unique<PluginCore>();
    instance->setSampleRate(rate);
    instance->setProgram(o.preset.value_or(0));
    if (!o.chunkPath.empty()) {
        if (o.preset)
            std::fprintf(stderr,
                         "zephyl-render: --chunk %s sets every parameter, so it replaces --preset %s \"%s\"\n",
                         o.chunkPath.c_str(), presetNumberText(*o.preset).c_str(), factoryPreset(*o.preset).name);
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
    in->reportWarnings();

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
    std::printf("%s -> %s: %.2f s, preset %s \"%s\", peak %.1f dBFS, loudness %s -> %s", inputName.c_str(),
                o.outputPath.c_str(), duration, presetNumberText(program).c_str(),
                instance->programName(program).c_str(),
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
    if (o.version) {
        // The plug-in's own version: the same number the host reads (ZEPHYL_VERSION_VST2).
        std::printf("zephyl-render %s (OrvaneZephyl %s, VST 2 version %d)\n", ZEPHYL_VERSION_STRING,
                    kProductVersion, ZEPHYL_VERSION_VST2);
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
