// zephyl-render from the outside: the real executable, real files in a temporary folder.

#include "core/plugin_core.h"
#include "formats/vst2/host_interface.h"
#include "formats/vst2/plugin_instance.h"
#include "zephyl_version.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. spawnRender passes it on so that the child gets
// the test's own environment.
extern char** environ;

namespace fs = std::filesystem;
using namespace zephyl;

namespace {

#ifdef ZEPHYL_RENDER_EXE
// The path comes from the build. Without the macro the pointer is null, and SetUp skips before
// anything uses it.
constexpr const char* kRenderExe = ZEPHYL_RENDER_EXE;
#else
constexpr const char* kRenderExe = nullptr;
#endif

// A status of -1 means that the command did not exit normally, which no test can mistake for the
// renderer's 0 or 2.
struct CliResult {
    int status = -1;
    std::string out, err;
};

// A file that cannot be opened gives an empty string, so callers that compare two files also need
// to know that the render succeeded.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Zero channels is the sign that readWav did not recognise the file.
struct Wav {
    int channels = 0, sampleRate = 0, bits = 0;
    std::vector<float> samples; // interleaved, -1..1
};

// Low byte first, as WAV wants it: 0x1234 is stored as 34 12. put32 builds on this and writes the
// low half first.
void put16(std::string& s, uint16_t v) {
    s.append({char(v & 0xff), char(v >> 8)});
}
void put32(std::string& s, uint32_t v) {
    put16(s, uint16_t(v & 0xffff)), put16(s, uint16_t(v >> 16));
}

// A WAV file of 16-bit PCM, or of 32-bit float samples (which can hold NaN and infinities).
void writeWav(const fs::path& p, int channels, int rate, const std::vector<float>& interleaved, bool float32) {
    // The samples are encoded before the header because both size fields in the header depend on
    // their length.
    std::string data;
    for (float x : interleaved) {
        uint32_t bits = 0;
        // Copies the bit pattern, so NaN and infinities reach a float file unchanged.
        std::memcpy(&bits, &x, sizeof bits);
        if (float32)
            put32(data, bits);
        else
            put16(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(x * 32767.0f))));
    }
    const int bytes = float32 ? 4 : 2;
    std::string f = "RIFF";
    // The RIFF size counts what follows it: 4 bytes for "WAVE", 24 for the fmt chunk and 8 for the
    // data header make 36. For 100 mono 16-bit samples that is 36 + 200 = 236.
    put32(f, static_cast<uint32_t>(36 + data.size()));
    f += "WAVEfmt ";
    put32(f, 16);
    // Format tag 3 is IEEE float and 1 is integer PCM.
    put16(f, float32 ? 3 : 1);
    put16(f, static_cast<uint16_t>(channels));
    put32(f, static_cast<uint32_t>(rate));
    // Widened to 64 bits before multiplying, so that a high rate cannot overflow int on the way to
    // the byte rate.
    put32(f, static_cast<uint32_t>(static_cast<int64_t>(rate) * channels * bytes));
    put16(f, static_cast<uint16_t>(channels * bytes));
    put16(f, static_cast<uint16_t>(8 * bytes));
    f += "data";
    put32(f, static_cast<uint32_t>(data.size()));
    f += data;
    std::ofstream(p, std::ios::binary) << f;
}

void writeWav16(const fs::path& p, int channels, int rate, const std::vector<float>& interleaved) {
    writeWav(p, channels, rate, interleaved, false);
}

uint32_t get32(const std::string& s, size_t at) {
    // Each byte passes through uint8_t first, because a signed char such as 0xFF would otherwise
    // extend to all ones and spoil the higher bytes. The caller has to make sure that at + 3 is
    // inside the string.
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t get16(const std::string& s, size_t at) {
    return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

// A 16- or 24-bit PCM or a 32-bit float WAV read by walking its chunks.
Wav readWav(const fs::path& p) {
    const std::string f = slurp(p);
    Wav w;
    // Anything without a RIFF/WAVE start gives the empty Wav, with 0 channels and no samples.
    if (f.size() < 12 || f.compare(0, 4, "RIFF") != 0 || f.compare(8, 4, "WAVE") != 0) return w;
    for (size_t at = 12; at + 8 <= f.size();) {
        const std::string id = f.substr(at, 4);
        const uint32_t size = get32(f, at + 4);
        if (id == "fmt ") {
            // Offsets count from the chunk's id: 8 bytes of id and size, then the format tag at 8,
            // channels at 10, rate at 12 and bits at 22. The data branches depend on bits, so fmt
            // has to come before data.
            w.channels = get16(f, at + 10);
            w.sampleRate = static_cast<int>(get32(f, at + 12));
            w.bits = get16(f, at + 22);
        } else if (id == "data" && w.bits == 16) {
            // Limited by the declared size and by the end of the file, so a header that promises
            // too much gives just the samples that are there.
            for (size_t i = 0; i + 1 < size && at + 8 + i + 1 < f.size(); i += 2)
                w.samples.push_back(static_cast<int16_t>(get16(f, at + 8 + i)) / 32768.0f);
        } else if (id == "data" && w.bits == 24) {
            for (size_t i = 0; i + 2 < size && at + 8 + i + 2 < f.size(); i += 3) {
                // The three bytes go into the top of a 32-bit word so that their highest bit
                // becomes the sign; dividing by 256 brings the value back to 24 bits. Bytes 00 00
                // 80 become -2147483648, then -8388608, then -1.0.
                const int32_t v = int32_t(uint32_t(uint8_t(f[at + 8 + i])) << 8 |
                                          uint32_t(uint8_t(f[at + 9 + i])) << 16 |
                                          uint32_t(uint8_t(f[at + 10 + i])) << 24);
                w.samples.push_back(static_cast<float>(v / 256) / 8388608.0f);
            }
        } else if (id == "data" && w.bits == 32) {
            for (size_t i = 0; i + 3 < size && at + 8 + i + 3 < f.size(); i += 4) {
                const uint32_t bits = get32(f, at + 8 + i);
                float x = 0.0f;
                std::memcpy(&x, &bits, sizeof x);
                w.samples.push_back(x);
            }
        }
        // RIFF chunks are padded to an even length without counting the pad byte: a size of 5
        // moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return w;
}

// Gives each test an empty folder of its own, runs the executable against files in it, and removes
// the folder afterwards.
class RenderCli : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!kRenderExe) GTEST_SKIP() << "zephyl-render was not built (libsndfile missing)";
        // Process id and test name keep tests that run at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("zephyl_render_test_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // dir is still empty when SetUp skipped, and then there is nothing to remove.
        if (!dir.empty()) fs::remove_all(dir);
    }

    // Runs the renderer through the shell; shellPrefix runs first in the same shell (ulimit).
    CliResult render(const std::string& args, const std::string& shellPrefix = "") {
        // The captured output goes into the test's own folder and is deleted before returning, so
        // tests that list the folder see only what the renderer left. Input comes from /dev/null,
        // so the renderer cannot sit waiting on a terminal.
        const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
        const std::string command = shellPrefix + std::string("'") + kRenderExe + "' " + args + " >'" +
                                    out.string() + "' 2>'" + err.string() + "' </dev/null";
        const int raw = std::system(command.c_str());
        CliResult r;
        // std::system returns a wait status, not an exit code, so it has to be decoded before it
        // is compared with 0 or 2.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = slurp(out);
        r.err = slurp(err);
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    // Quoted for the shell. This holds for paths without a single quote in them, which is why
    // spawnRender gets plain strings instead.
    std::string path(const char* name) const { return "'" + (dir / name).string() + "'"; }

    // Half a second of a mono 440 Hz tone with a click every 0.1 s, 16-bit at 48 kHz.
    std::vector<float> writeMonoInput(const char* name) {
        // 24000 samples are half a second at 48 kHz. A click lasts 20 samples at the start of
        // every 4800, and the peak of 0.3 + 0.4 = 0.7 stays clear of clipping.
        std::vector<float> x(24000);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 0.3f * static_cast<float>(
                              std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / 48000.0)) +
                   (i % 4800 < 20 ? 0.4f : 0.0f);
        writeWav16(dir / name, 1, 48000, x);
        return readWav(dir / name).samples; // as quantised in the file
    }

    fs::path dir;
};

} // namespace

TEST_F(RenderCli, MonoWavRendersToStereoWithTheEnginesOwnOutput) {
    const std::vector<float> input = writeMonoInput("in.wav");
    const CliResult r =
        render(path("in.wav") + " " + path("out.wav") + " --preset 011 --tempo 100 --block 256");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("0.50 s"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("real time"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string("preset 011 \"") + factoryPreset(10).name + "\""), std::string::npos) << r.out;

    const Wav out = readWav(dir / "out.wav");
    ASSERT_EQ(out.channels, 2);
    EXPECT_EQ(out.sampleRate, 48000);
    EXPECT_EQ(out.bits, 16); // the input's format
    ASSERT_EQ(out.samples.size(), 2 * input.size());

    // The same engine, preset (the browser's 011 is program 10), tempo, block size and
    // transport, in this process.
    auto instance = std::make_unique<PluginCore>();
    // Works on the engine directly, and sets its rate before the program is loaded, in place of
    // the core's 44.1 kHz start.
    instance->engine.setSampleRate(48000.0f);
    instance->setProgram(10);
    std::vector<float> l(input.size()), r2(input.size());
    for (size_t pos = 0; pos < input.size(); pos += 256) {
        // 24000 is not a multiple of 256: after 93 full blocks, 23808 samples, the last block has
        // 192. The renderer has to cut its blocks at the same places for the outputs to match.
        const int n = static_cast<int>(std::min<size_t>(256, input.size() - pos));
        // The last argument is the song position in beats: sample 4800 is 0.1 s, and at 100 beats
        // a minute that is 0.1667. Tempo-linked effects would drift from the renderer's output if
        // it were derived differently.
        instance->engine.processEngineBlock(input.data() + pos, input.data() + pos, l.data() + pos,
                                            r2.data() + pos, n, true, 100.0f,
                                            static_cast<double>(pos) / 48000.0 * 100.0 / 60.0);
    }
    double maxError = 0.0;
    for (size_t i = 0; i < input.size(); ++i) {
        // The file is interleaved, left at 2i and right at 2i + 1, while the engine fills two
        // separate buffers.
        maxError = std::max({maxError, std::fabs(double(out.samples[2 * i]) - l[i]),
                             std::fabs(double(out.samples[2 * i + 1]) - r2[i])});
    }
    EXPECT_LE(maxError, 1.5 / 32768.0); // 16-bit rounding only
    // ".part-" marks the renderer's temporary files; a finished render must have turned or cleared
    // them all.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
}

TEST_F(RenderCli, SavedChunkReproducesTheRenderAndTailLengthens) {
    writeMonoInput("in.wav");
    ASSERT_EQ(render(path("in.wav") + " " + path("a.wav") +
                     " --preset \"phase-flange smear 100\" --param DryWet=0.4 --save-chunk " +
                     path("state.txt"))
                  .status,
              0);
    const std::string chunk = slurp(dir / "state.txt");
    // Programs in the chunk count from 0, so 29 is the preset that the browser shows as 030.
    EXPECT_EQ(chunk.rfind("ORVANEZEPHYL_V2:29:", 0), 0u) << chunk;
    // Given neither --preset nor --param, so the DryWet override can reach this render only
    // through the chunk.
    ASSERT_EQ(render(path("in.wav") + " " + path("b.wav") + " --chunk " + path("state.txt")).status, 0);
    // Compares whole files, so a single differing bit anywhere in the audio or header fails.
    EXPECT_TRUE(slurp(dir / "a.wav") == slurp(dir / "b.wav")) << "the chunk does not reproduce the render";

    ASSERT_EQ(render(path("in.wav") + " " + path("c.flac") + " --tail 0.25").status, 0);
    ASSERT_EQ(render(path("c.flac") + " " + path("c.wav")).status, 0); // FLAC in, WAV out
    // 0.25 s at 48 kHz adds 12000 frames to the 24000, and the output is stereo. The second render
    // adds no tail of its own.
    EXPECT_EQ(readWav(dir / "c.wav").samples.size(), 2u * (24000 + 12000));
}

TEST_F(RenderCli, DemoNeedsNoInputButNeverOverwritesByAccident) {
    const CliResult first = render(path("demo.wav"));
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("demo ->"), std::string::npos) << first.out;
    const std::string before = slurp(dir / "demo.wav");
    // A lone file argument means the built-in demo signal, and an existing file is then refused.
    // Only the explicit --demo below may replace it.
    const CliResult again = render(path("demo.wav") + " --preset 6");
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
    EXPECT_TRUE(slurp(dir / "demo.wav") == before) << "an existing file was overwritten";
    EXPECT_EQ(render("--demo " + path("demo.wav") + " --preset 6").status, 0);
    // The preset differs from the first run, so equal bytes could only mean that the file was not
    // replaced.
    EXPECT_TRUE(slurp(dir / "demo.wav") != before) << "--demo did not replace the file";
}

TEST_F(RenderCli, AReplacedOutputKeepsItsPermissions) {
    // Three different modes, so that a fixed mode or the one given by the umask cannot pass for
    // all of them.
    const fs::perms modes[] = {fs::perms(0600), fs::perms(0640), fs::perms(0755)};
    for (const fs::perms mode : modes) {
        ASSERT_EQ(render(path("private.wav")).status, 0);
        fs::permissions(dir / "private.wav", mode);
        const std::string before = slurp(dir / "private.wav");
        const CliResult again = render("--demo " + path("private.wav") + " --preset 6");
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_TRUE(slurp(dir / "private.wav") != before) << "the file was not replaced";
        EXPECT_EQ(fs::status(dir / "private.wav").permissions() & fs::perms::all, mode)
            << "mode " << std::oct << static_cast<int>(mode);
        // The next round starts with a lone file argument again, which is refused while the file
        // exists.
        fs::remove(dir / "private.wav");
    }
}

TEST_F(RenderCli, BadRequestsExitWithTwoAndWriteNothing) {
    writeMonoInput("in.wav");
    // With in.wav and the junk chunk this makes three files, the number counted after each
    // refusal.
    std::ofstream(dir / "text.wav") << "not audio at all";
    std::ofstream(dir / "junk.chunk") << "junk";
    struct Case {
        std::string args;
        const char* message;
    };
    const std::string io = path("in.wav") + " " + path("out.wav");
    // Each case has one thing wrong and names a piece of the message that has to explain it. The
    // misspelt preset has to be answered with the name it comes closest to, and the preset numbers
    // 0, 000 and 161 sit just outside the 1 to 160 range.
    const Case cases[] = {
        {path("missing.wav") + " " + path("out.wav"), "not found"},
        {path("text.wav") + " " + path("out.wav"), "cannot read"},
        {io + " --preset \"Jet Airlner\"", "\"Jet Airliner Takeoff\""},
        {io + " --preset 161", "numbered 001..160, as in the editor's browser"},
        {io + " --preset 0", "numbered 001..160"},
        {io + " --preset 000", "numbered 001..160"},
        {io + " --param Dry_Wet=0.5", "unknown parameter \"Dry_Wet\""},
        {io + " --param DryWet=1.5", "within 0..1"},
        {io + " --param DryWet=-0.1", "within 0..1"},
        {io + " --param DryWet=half", "neither 0..1 nor one it can show"},
        {io + " --param DryWet", "NAME=VALUE"},
        {io + " --chunk " + path("junk.chunk"), "not a state chunk"},
        {io + " --chunk " + path("absent.chunk"), "not found"},
        {io + " --tempo 10", "20..400"},
        {io + " --block 0", "1..8192"},
        {io + " --tail -1", "0..60"},
        {io + " --frobnicate", "unknown option"},
        {"", "no output file"},
        {io + " " + path("third.wav"), "too many files"},
    };
    for (const Case& c : cases) {
        const CliResult r = render(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_FALSE(fs::exists(dir / "out.wav")) << c.args;
        size_t files = 0;
        for (const auto& entry : fs::directory_iterator(dir))
            files += entry.is_regular_file() ? 1 : 0;
        // render has already deleted its captured output, so a fourth file could only come from
        // the renderer, for instance an unfinished temporary.
        EXPECT_EQ(files, 3u) << c.args << ": something was left behind";
    }
}

TEST_F(RenderCli, HelpAndListings) {
    const CliResult help = render("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: zephyl-render IN OUT"), std::string::npos);
    const CliResult presets = render("--list-presets");
    EXPECT_EQ(presets.status, 0);
    // One line per preset and no heading, so the newline count is the number of presets; the
    // parameter listing below works the same way.
    EXPECT_EQ(std::count(presets.out.begin(), presets.out.end(), '\n'), 160);
    EXPECT_NE(presets.out.find("Barberpole Endless Up"), std::string::npos);
    const CliResult params = render("--list-params");
    EXPECT_EQ(std::count(params.out.begin(), params.out.end(), '\n'), 48);
    // Ranges with their units, switches' words and choices' names, as the editor shows them.
    for (const char* shown : {"P_Freq   default 0.45 (566)  range 50..11000 Hz", "P_Sync   default 0.00 (Free)  switch: Free / Sync",
                              "choices: 2-STG 4-STG 8-STG 12-STG BARB+ BARB-", "OutGain  default 0.67 (+0.1)  range -24.0..+12.0 dB",
                              "choices: P->F F->P PARALLEL CROSS-MOD"})
        EXPECT_NE(params.out.find(shown), std::string::npos) << shown;
}

// A parameter takes the names the editor shows as well as its normalised value: both render the
// same bits; a name it cannot show is refused with nothing written.
TEST_F(RenderCli, ParametersTakeTheirShownNames) {
    writeMonoInput("in.wav");
    struct Case {
        const char* byName;
        const char* byValue;
    };
    // A choice maps to its place divided by the number of choices less one: 8-STG is the third of
    // six, so 2 / 5 = 0.4, and CROSS-MOD is the last of four, so 1. Lower case is accepted for it,
    // and names containing a space are why byName is quoted.
    const Case cases[] = {{"P_Mode=8-STG", "P_Mode=0.4"}, {"AutoGn=On", "AutoGn=1"},  {"Topolgy=cross-mod", "Topolgy=1"},
                          {"Gt_Sync=Free", "Gt_Sync=0"},  {"InGain=+0 dB", "InGain=0.5"}, {"Width=200 %", "Width=1"}};
    for (const Case& c : cases) {
        ASSERT_EQ(render(path("in.wav") + " " + path("n.wav") + " --param \"" + c.byName + "\"").status, 0) << c.byName;
        ASSERT_EQ(render(path("in.wav") + " " + path("v.wav") + " --param " + c.byValue).status, 0) << c.byValue;
        EXPECT_TRUE(slurp(dir / "n.wav") == slurp(dir / "v.wav")) << c.byName << " is not " << c.byValue;
        // Both files go before the next case, because a render into an existing file may be
        // refused.
        fs::remove(dir / "n.wav");
        fs::remove(dir / "v.wav");
    }
    // An unknown choice, a word that is no switch position, a unit the parameter does not have,
    // and a number above the normalised range.
    for (const char* bad : {"P_Mode=9-STG", "AutoGn=maybe", "DryWet=50 Hz", "DryWet=1.5"}) {
        const CliResult r = render(path("in.wav") + " " + path("x.wav") + " --param \"" + bad + "\"");
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_FALSE(fs::exists(dir / "x.wav")) << bad;
    }
}

namespace {

// Every file under a folder with its contents, to show that a refused request changed nothing
// and left nothing behind.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        // These two hold the renderer's own messages, and spawnRender leaves stderr.txt in the
        // folder, so they do not count as changes.
        if (name == "stdout.txt" || name == "stderr.txt") continue;
        // The link test comes first because is_directory and slurp follow links. Recording the
        // target shows when a link was replaced by a file with the same contents.
        files[name] = entry.is_symlink()     ? "link to " + fs::read_symlink(entry.path()).string()
                      : entry.is_directory() ? std::string("folder")
                                             : slurp(entry.path());
    }
    return files;
}

// A FLAC file's STREAMINFO block, right after "fLaC" and its 4-byte header: the total sample
// count is the low 36 bits of the 64 bits at byte 18 (big-endian).
void setFlacTotalSamples(std::string& flac, uint64_t total) {
    // Reads all 8 bytes as one big-endian number, since the 36-bit field does not start on a byte
    // boundary.
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | uint8_t(flac[size_t(18 + i)]);
    // Keeps the upper 28 bits, which belong to other stream properties, and masks the new count to
    // 36 bits so that it cannot spill into them.
    v = (v & ~((uint64_t(1) << 36) - 1)) | (total & ((uint64_t(1) << 36) - 1));
    // Writes back from the last byte to the first, taking the lowest 8 bits each time, which
    // restores the big-endian order.
    for (int i = 7; i >= 0; --i, v >>= 8)
        flac[size_t(18 + i)] = char(v & 0xff);
}

// pid is -1 when the start failed. Otherwise the caller has to wait for the process, and err names
// the file with its messages.
struct Spawned {
    pid_t pid = -1;
    fs::path err;
};

// Starts the renderer without a shell, standard error to a file.
Spawned spawnRender(const fs::path& dir, const std::vector<std::string>& args) {
    // Starting without a shell makes pid the renderer itself, so that signals reach it and its
    // memory use is its own and not a shell's.
    Spawned s;
    s.err = dir / "stderr.txt";
    // Owns the argument strings. argv points into them, so the vector must not change from here
    // until the process is started.
    std::vector<std::string> all{kRenderExe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    // The argument list ends at a null pointer, as for exec.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, s.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // posix_spawn reports failure by its return value and leaves pid unspecified, hence the
    // explicit -1.
    if (posix_spawn(&s.pid, kRenderExe, &actions, nullptr, argv.data(), environ) != 0) s.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return s;
}

bool temporaryExists(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(".part-") != std::string::npos) return true;
    return false;
}

} // namespace

TEST_F(RenderCli, RefusedRequestsChangeNoFileAndLeaveNothingBehind) {
    writeMonoInput("in.wav");
    // The size is a 44-byte header plus 100 frames of 2 channels at 2 bytes. It matters for the
    // 512-byte write limit below.
    writeWav16(dir / "tiny.wav", 1, 48000, std::vector<float>(100, 0.25f)); // a 444-byte output
    {
        std::vector<float> hi(2000, 0.1f);
        // 768 kHz is the top of the range the renderer accepts, so this input passes the rate
        // check and the refusal comes from the FLAC output.
        writeWav16(dir / "hi.wav", 1, 768000, hi);
    }
    ASSERT_EQ(render(path("in.wav") + " " + path("a.flac") + " --save-chunk " + path("state.txt")).status, 0);
    std::string flac = slurp(dir / "a.flac");
    ASSERT_EQ(flac.compare(0, 4, "fLaC"), 0);
    // 42 bytes are the "fLaC" mark, the 4-byte block header and the 34 bytes of STREAMINFO: a
    // valid start with no audio frame after it.
    std::string headerOnly = flac.substr(0, 42);
    // The top bit of the block header marks the last metadata block. Without it a decoder would go
    // on looking for another one.
    headerOnly[4] = char(headerOnly[4] | 0x80); // STREAMINFO is the last metadata block
    std::ofstream(dir / "header_only.flac", std::ios::binary) << headerOnly;
    std::ofstream(dir / "out.wav", std::ios::binary) << "an earlier render the user keeps";
    fs::create_directories(dir / "sub");
    fs::create_directories(dir / "isdir.wav");
    // The symbolic and the hard link lead to the input under another name, and dotted below spells
    // its path differently. Comparing path strings would miss all three.
    fs::create_symlink(dir / "in.wav", dir / "link.wav");
    fs::create_hard_link(dir / "in.wav", dir / "hard.wav");
    // Headers that claim sample rates no audio has: libsndfile opens all but the 0 Hz one.
    for (const auto& [name, rate] : {std::pair{"rate_1hz.wav", 1}, {"rate_2mhz.wav", 2000000},
                                     {"rate_0hz.wav", 0}, {"rate_7999hz.wav", 7999}})
        writeWav16(dir / name, 1, rate, std::vector<float>(400, 0.1f));
    std::ofstream(dir / "kept.wav", std::ios::binary) << "a render made read-only to keep it";
    fs::permissions(dir / "kept.wav", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    const std::string in = path("in.wav");
    const std::string dotted = "'" + (dir / "sub" / ".." / "." / "in.wav").string() + "'";
    // ulimit -f counts 512-byte blocks in sh: the limit lets the state text (over 512 bytes) or
    // the audio fail with the system's own write error.
    struct Case {
        std::string args;
        std::string message;
        // Shell commands put in front of the renderer in the same shell, so that a ulimit set
        // there is inherited. Empty for most cases.
        std::string shellPrefix = "";
    };
    // In the limit cases the order of failure matters. With 512 bytes the 444-byte audio fits and
    // the state text does not, so audio that was finished must still be withdrawn. With 2048 bytes
    // the audio fails, as 24000 stereo frames need 96044.
    const Case cases[] = {
        {in + " " + in, "are the same file"},
        {in + " " + dotted, "are the same file"},
        {in + " " + path("link.wav"), "are the same file"},
        {in + " " + path("hard.wav"), "are the same file"},
        {in + " " + path("out.wav") + " --save-chunk " + dotted, "would replace the input"},
        {in + " " + path("state.txt") + " --chunk " + path("sub/../state.txt"),
         "would replace the --chunk file"},
        {in + " " + path("out.wav") + " --chunk " + path("state.txt") + " --save-chunk " +
             path("./state.txt"),
         "would replace the --chunk file"},
        {in + " " + path("new.wav") + " --save-chunk " + path("sub/../new.wav"), "are the same file"},
        {in + " " + path("isdir.wav"), "is a folder"},
        {in + " " + path("sub") + "/", "is a folder"},
        {in + " " + path("out.wav") + " --save-chunk " + path("isdir.wav"), "is a folder"},
        {in + " " + path("missing/x.wav"), "does not exist"},
        {in + " " + path("out.wav") + " --save-chunk " + path("missing/x.txt"), "does not exist"},
        {in + " " + path("out.wav") + " --save-chunk /dev/null", "not an ordinary file"},
        {path("tiny.wav") + " " + path("out.wav") + " --save-chunk " + path("state.txt"),
         "cannot write " + (dir / "state.txt").string() + ": the file would exceed", "ulimit -f 1; "},
        {in + " " + path("out.wav") + " --save-chunk " + path("state.txt"),
         "cannot write " + (dir / "out.wav").string() + ": the file would exceed", "ulimit -f 4; "},
        {path("hi.wav") + " " + path("hi.flac"), "does not support this sample rate"},
        {path("header_only.flac") + " " + path("out.wav"), "holds no audio samples"},
        // Only file types libsndfile writes, named by their extension; never WAV data by another name.
        {in + " " + path("new.txt"), ".txt is not an audio file type this renderer writes; give OUT one of"},
        {in + " " + path("new.m4a"), ".m4a is not an audio file type"},
        {path("rate_1hz.wav") + " " + path("new.wav"), "claims a sample rate of 1 Hz; zephyl-render renders 8 kHz to 768 kHz"},
        {path("rate_2mhz.wav") + " " + path("new.wav"), "claims a sample rate of 2000000 Hz"},
        {path("rate_7999hz.wav") + " " + path("new.wav"), "claims a sample rate of 7999 Hz"},
        {path("rate_0hz.wav") + " " + path("new.wav"), "claims a sample rate of 0 Hz"},
        {in + " " + path("kept.wav"), "kept.wav is read-only; give --force to replace it"},
        {in + " " + path("new.wav") + " --save-chunk " + path("kept.wav"), "is read-only; give --force"},
    };
    // Taken once for all cases: a refused request changes nothing, so every case has to end in
    // exactly this state, with out.wav, state.txt and the links as they were.
    const auto before = snapshot(dir);
    for (const Case& c : cases) {
        const CliResult r = render(c.args, c.shellPrefix);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
        // "Success" and "No Error" are the texts for an error code of zero. Their absence shows
        // that the message was made from the real cause and not from a code that had been reset.
        EXPECT_EQ(r.err.find("Success"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("No Error"), std::string::npos) << r.err;
        EXPECT_TRUE(snapshot(dir) == before) << c.args << ": a file was changed, made or left behind";
    }
}

TEST_F(RenderCli, AnInterruptedRenderLeavesEveryFileAsItWas) {
    writeMonoInput("in.wav");
    std::ofstream(dir / "out.wav", std::ios::binary) << "an earlier render the user keeps";
    std::ofstream(dir / "state.txt", std::ios::binary) << "an earlier state";
    const auto before = snapshot(dir);
    // Both signals run against the same folder, so the first round also has to leave it fit for
    // the second.
    for (int signalNumber : {SIGINT, SIGTERM}) {
        // One-frame blocks over a minute of tail: long enough to be interrupted mid-write.
        Spawned s = spawnRender(dir, {(dir / "in.wav").string(), (dir / "out.wav").string(), "--block", "1",
                                      "--tail", "60", "--save-chunk", (dir / "state.txt").string()});
        ASSERT_GT(s.pid, 0);
        // Waits until the temporary file appears, so that the signal arrives while output is being
        // written and not during start-up.
        for (int i = 0; i < 1000 && !temporaryExists(dir); ++i) // bounded: at most ten seconds
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(temporaryExists(dir)) << "the render never started writing";
        kill(s.pid, signalNumber);
        int status = 0;
        waitpid(s.pid, &status, 0);
        // The process must end by the signal itself and not by an exit code, so that whoever
        // started it can see that it was interrupted, even though it first printed its message and
        // cleaned up.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << "status " << status;
        EXPECT_NE(slurp(s.err).find("interrupted; no file was written or changed"), std::string::npos)
            << slurp(s.err);
        fs::remove(s.err);
        // The renderer's temporary file would show up here as an extra entry, and a half-written
        // output as changed contents.
        EXPECT_TRUE(snapshot(dir) == before)
            << "signal " << signalNumber << ": a file was changed or left behind";
    }
}

TEST_F(RenderCli, MemoryDoesNotGrowWithTheLengthOfTheRender) {
    // A header that promises 2^36 samples is rendered for the samples the file really holds.
    writeMonoInput("in.wav");
    ASSERT_EQ(render(path("in.wav") + " " + path("real.flac")).status, 0);
    std::string flac = slurp(dir / "real.flac");
    // The largest value the 36-bit field can hold. A buffer sized from it could not be allocated,
    // so success shows that the count is not trusted.
    setFlacTotalSamples(flac, (uint64_t(1) << 36) - 1);
    std::ofstream(dir / "absurd.flac", std::ios::binary) << flac;
    const CliResult absurd = render(path("absurd.flac") + " " + path("absurd.wav"));
    ASSERT_EQ(absurd.status, 0) << absurd.err;
    EXPECT_EQ(readWav(dir / "absurd.wav").samples.size(), 2u * 24000);

    // Peak memory of a short render and of one 120 times as long at 96 kHz (a minute of tail,
    // 5.8 million frames): a renderer that held the signal would grow by over 100 MB.
    writeWav16(dir / "hi.wav", 1, 96000, std::vector<float>(48000, 0.2f));
    // Runs one render to its end and returns its peak resident size, in kB on Linux.
    auto peakKb = [&](std::vector<std::string> args) {
        Spawned s = spawnRender(dir, args);
        int status = 0;
        rusage usage{};
        // wait4 gives the usage of this one child. getrusage for all children would keep the
        // largest so far and mix the two runs.
        wait4(s.pid, &status, 0, &usage);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(s.err);
        return usage.ru_maxrss;
    };
    const long shortKb = peakKb({(dir / "hi.wav").string(), (dir / "short.wav").string()});
    const long longKb = peakKb({(dir / "hi.wav").string(), (dir / "long.wav").string(), "--tail", "60"});
    // Proves that the long run really made its output: 48000 + 5760000 frames, each with two
    // samples.
    EXPECT_EQ(readWav(dir / "long.wav").samples.size(), 2u * (48000 + 60 * 96000));
    // 8 MB of slack covers ordinary variation and stays far below what holding the longer signal
    // would need.
    EXPECT_LT(longKb - shortKb, 8 * 1024) << "peak " << shortKb << " kB short, " << longKb << " kB long";
}

TEST_F(RenderCli, AFullDiskLeavesTheEarlierFilesWhole) {
    // A real full disk: a 64 kB tmpfs, which needs root (as CI runs); filled to the last page.
    const fs::path disk = dir / "disk";
    fs::create_directories(disk);
    // The mount is attempted only as root. If it fails, the test is skipped before Unmount exists,
    // so nothing that was not mounted gets unmounted.
    if (geteuid() != 0 ||
        std::system(("mount -t tmpfs -o size=64k tmpfs '" + disk.string() + "' 2>/dev/null").c_str()))
        GTEST_SKIP() << "a small tmpfs needs root; the write-limit cases cover the error path";
    // The destructor runs when the test body ends, also after a failed ASSERT, and so before
    // TearDown deletes the folder, which could not remove a mount point still in use.
    struct Unmount {
        fs::path at;
        ~Unmount() { [[maybe_unused]] int ignored = std::system(("umount '" + at.string() + "'").c_str()); }
    } unmount{disk};

    writeMonoInput("in.wav");
    writeWav16(dir / "tiny.wav", 1, 48000, std::vector<float>(100, 0.25f)); // a 444-byte output
    std::ofstream(disk / "out.wav", std::ios::binary) << "an earlier render the user keeps";
    std::ofstream(disk / "state.txt", std::ios::binary) << "an earlier state";
    {
        // The inner scope closes the stream, and so flushes it, before the file's size is read and
        // changed.
        std::ofstream filler(disk / "filler", std::ios::binary);
        const std::string page(4096, 'x');
        // 64 pages are 256 kB, four times the disk, so the loop ends by a failed write and not by
        // its count.
        for (int i = 0; i < 64 && filler.write(page.data(), long(page.size())).good(); ++i) {
        }
    }
    // Rounds down to whole pages and drops one more: a filler of 53248 bytes, 13 pages, becomes
    // 49152. The 444-byte audio fits into the freed page, while the 96044 bytes from in.wav do
    // not.
    fs::resize_file(disk / "filler", fs::file_size(disk / "filler") / 4096 * 4096 - 4096); // one page free

    const std::string outputs = path("disk/out.wav") + " --save-chunk " + path("disk/state.txt");
    const struct {
        std::string args;
        std::string message;
    } cases[] = {
        // The audio fits in the last page; the state text finds the disk full.
        {path("tiny.wav") + " " + outputs,
         "cannot write " + (disk / "state.txt").string() + ": the disk is full"},
        {path("in.wav") + " " + outputs,
         "cannot write " + (disk / "out.wav").string() + ": the disk is full"},
    };
    // Covers the small disk alone, filler included, so leftovers of a failed attempt would show
    // here.
    const auto before = snapshot(disk);
    for (const auto& c : cases) {
        const CliResult r = render(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(snapshot(disk) == before) << c.args << ": a file was changed, made or left behind";
    }
}

TEST_F(RenderCli, PresetsAreNumberedAsTheBrowserAndTheVersionIsThePluginsOwn) {
    const CliResult list = render("--list-presets");
    ASSERT_EQ(list.status, 0);
    std::vector<std::string> lines;
    // Takes the text up to each newline; anything after the last one would be dropped.
    for (size_t at = 0, end; (end = list.out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(list.out.substr(at, end - at));
    ASSERT_EQ(lines.size(), size_t(kNumPresets));
    // Covers the first and last preset and the places where the padding changes: 001, 010, 100 and
    // 160.
    for (int i : {0, 9, 99, kNumPresets - 1}) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d  ", i + 1);
        EXPECT_EQ(lines[size_t(i)].rfind(std::string(number) + factoryPreset(i).name, 0), 0u) << lines[size_t(i)];
    }

    // "001", "1" and the name are all program 0; "160" is the last program.
    writeMonoInput("in.wav");
    const std::string first = std::string("\"") + factoryPreset(0).name + "\"";
    for (const std::string& spelling : {std::string("001"), std::string("1"), first}) {
        const CliResult r = render(path("in.wav") + " " + path("out.wav") + " --preset " + spelling + " --force");
        ASSERT_EQ(r.status, 0) << spelling << "\n" << r.err;
        EXPECT_NE(r.out.find("preset 001 " + first), std::string::npos) << r.out;
        const std::string rendered = slurp(dir / "out.wav");
        // The first spelling has nothing to compare with and becomes the reference. Each later one
        // is compared with the render before it, so all three have to be equal.
        if (spelling != "001") {
            EXPECT_TRUE(rendered == slurp(dir / "first.wav")) << spelling << " is another preset";
        }
        // Renaming replaces the earlier reference and also clears out.wav for the next round.
        fs::rename(dir / "out.wav", dir / "first.wav");
    }
    const CliResult last = render(path("in.wav") + " " + path("last.wav") + " --preset 160");
    ASSERT_EQ(last.status, 0) << last.err;
    EXPECT_NE(last.out.find(std::string("preset 160 \"") + factoryPreset(kNumPresets - 1).name), std::string::npos)
        << last.out;

    // --version names the numbers the plug-in gives a host.
    vst2::AEffect* e = createPluginDescriptor(nullptr);
    const int hostVersion = e->version;
    const intptr_t vendorVersion = e->dispatcher(e, vst2::kGetVendorVersion, 0, 0, nullptr, 0.0f);
    // kClose ends the plug-in behind the descriptor. The descriptor itself is still the caller's,
    // so it is deleted afterwards and not read again.
    e->dispatcher(e, vst2::kClose, 0, 0, nullptr, 0.0f);
    delete e;
    EXPECT_EQ(vendorVersion, hostVersion);
    const CliResult version = render("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("zephyl-render ") + kProductVersion + " (OrvaneZephyl " + kProductVersion +
                               ", VST 2 version " + std::to_string(hostVersion) + ")\n");
    EXPECT_EQ(std::string(kProductVersion), ZEPHYL_VERSION_STRING);
}

TEST_F(RenderCli, EveryOutputTypeIsWhatItsExtensionSays) {
    writeMonoInput("in.wav");
    // The start of the file shows the real container. "OUT.WAV" checks that the case of the
    // extension does not matter, and the lower-case "riff" of W64 sets it apart from WAV.
    const struct {
        const char* name;
        std::string magic; // how the file starts
        size_t at = 0;
    } cases[] = {
        {"out.wav", "RIFF"}, {"OUT.WAV", "RIFF"}, {"out.aiff", "FORM"}, {"out.aif", "FORM"},
        {"out.flac", "fLaC"}, {"out.ogg", "OggS"}, {"out.caf", "caff"}, {"out.w64", "riff"},
        {"out.mp3", "\xFF", 0}, // an MPEG frame sync, no tag in front
    };
    for (const auto& c : cases) {
        const CliResult r = render(path("in.wav") + " " + path(c.name));
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
        const std::string head = slurp(dir / c.name).substr(c.at, c.magic.size());
        EXPECT_EQ(head, c.magic) << c.name;
        // Each one reads back as audio of the input's length (MP3 adds its encoder delay).
        const CliResult back = render(path(c.name) + " " + path("back.wav") + " --force");
        ASSERT_EQ(back.status, 0) << c.name << "\n" << back.err;
        const size_t frames = readWav(dir / "back.wav").samples.size() / 2;
        // The lower bound says that no audio was lost on the way through the format. The upper one
        // leaves 2400 frames, a tenth of the input, for padding added by a lossy encoder.
        EXPECT_GE(frames, 24000u) << c.name;
        EXPECT_LE(frames, 24000u + 2400u) << c.name;
        // Both files go, because the next round writes back.wav again and a leftover could hide a
        // render that made nothing.
        fs::remove(dir / "back.wav");
        fs::remove(dir / c.name);
    }
    // MP3 holds 48 kHz at most: refused before a file is made.
    writeWav16(dir / "hi.wav", 1, 96000, std::vector<float>(9600, 0.1f));
    const CliResult hi = render(path("hi.wav") + " " + path("hi.mp3"));
    EXPECT_EQ(hi.status, 2);
    EXPECT_NE(hi.err.find("sample rates of 8000"), std::string::npos) << hi.err;
    EXPECT_FALSE(fs::exists(dir / "hi.mp3"));
}

TEST_F(RenderCli, DamagedInputIsRenderedWithAWarningAndNotesSayWhatWasIgnored) {
    // A float WAV with NaN and infinities renders exactly as the same file with zeros there.
    std::vector<float> clean = writeMonoInput("in.wav");
    // Taken from the samples as read back from the 16-bit file, so the two versions differ at the
    // three chosen places and nowhere else.
    std::vector<float> poisoned = clean;
    const float inf = std::numeric_limits<float>::infinity();
    // The first and the last sample are among the three, so a scan that misses either end of the
    // signal would be noticed in the reported count.
    poisoned[0] = std::numeric_limits<float>::quiet_NaN();
    poisoned[100] = inf;
    poisoned[23999] = -inf;
    for (size_t i : {size_t(0), size_t(100), size_t(23999)})
        clean[i] = 0.0f;
    // Written as float because 16-bit samples cannot hold NaN or infinities.
    writeWav(dir / "poisoned.wav", 1, 48000, poisoned, true);
    writeWav(dir / "clean.wav", 1, 48000, clean, true);

    // A FLAC cut in the middle keeps what decodes.
    ASSERT_EQ(render(path("in.wav") + " " + path("whole.flac")).status, 0);
    const std::string flac = slurp(dir / "whole.flac");
    // The header still promises all 24000 frames while about half of the data is gone, so the loss
    // is met during decoding and not when the file is opened.
    std::ofstream(dir / "cut.flac", std::ios::binary) << flac.substr(0, flac.size() / 2);

    ASSERT_EQ(render(path("in.wav") + " " + path("chunked.wav") + " --preset 030 --save-chunk " + path("state.txt"))
                  .status,
              0);

    const struct {
        std::string args;
        // Damage and ignored options are reported on standard error while the exit status stays 0,
        // unlike a refusal.
        std::string warning; // on standard error; the render succeeds
    } cases[] = {
        {path("poisoned.wav") + " " + path("out.wav"),
         "poisoned.wav holds 3 samples that are not a number (NaN) or infinite; rendered as silence (0)"},
        {path("cut.flac") + " " + path("out.wav"), "cut.flac ends early (flac decoder lost sync); rendered the "},
        {path("in.wav") + " " + path("out.wav") + " --preset 005 --chunk " + path("state.txt"),
         "sets every parameter, so it replaces --preset 005 \"" + std::string(factoryPreset(4).name) + "\""},
    };
    for (const auto& c : cases) {
        const CliResult r = render(c.args);
        EXPECT_EQ(r.status, 0) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.warning), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_NE(r.out.find(" -> "), std::string::npos) << r.out;
        // The pointer difference is the case's index, so the results become out0.wav, out1.wav and
        // out2.wav for the checks below. It also frees out.wav for the next case.
        fs::rename(dir / "out.wav", dir / ("out" + std::to_string(&c - cases) + ".wav"));
    }

    const Wav fromPoisoned = readWav(dir / "out0.wav");
    ASSERT_EQ(fromPoisoned.samples.size(), 2u * 24000);
    // A single NaN that got into a filter or delay with feedback could spread through the rest of
    // the output, so every sample is checked.
    EXPECT_TRUE(std::all_of(fromPoisoned.samples.begin(), fromPoisoned.samples.end(),
                            [](float x) { return std::isfinite(x); }));
    ASSERT_EQ(render(path("clean.wav") + " " + path("from_clean.wav")).status, 0);
    EXPECT_TRUE(slurp(dir / "out0.wav") == slurp(dir / "from_clean.wav")) << "NaN and Inf are not rendered as 0";

    const size_t cutFrames = readWav(dir / "out1.wav").samples.size() / 2;
    // Something substantial has to survive the cut, but fewer frames than the whole input.
    EXPECT_GT(cutFrames, 4000u);
    EXPECT_LT(cutFrames, 24000u);

    // chunked.wav was rendered with preset 030, so equality shows that the state chunk overrode
    // --preset 005.
    EXPECT_TRUE(slurp(dir / "out2.wav") == slurp(dir / "chunked.wav")) << "the chunk did not win over --preset";
    const CliResult clean2 = render(path("in.wav") + " " + path("quiet.wav") + " --preset 030");
    // The counterpart of the cases above: warnings must not appear in an ordinary render.
    EXPECT_EQ(clean2.err, "") << "a render without anything to report said something";
}

TEST_F(RenderCli, ForceReplacesAReadOnlyOutput) {
    writeMonoInput("in.wav");
    for (const char* name : {"kept.wav", "kept.txt"}) {
        std::ofstream(dir / name, std::ios::binary) << "kept";
        // Both outputs are read-only, so the plain request has to be refused and --force has to
        // cover the audio and the state text alike.
        fs::permissions(dir / name, fs::perms::owner_read);
    }
    const std::string args = path("in.wav") + " " + path("kept.wav") + " --save-chunk " + path("kept.txt");
    const CliResult refused = render(args);
    EXPECT_EQ(refused.status, 2);
    // The refused run must leave the old contents in place; the exit code alone would not show
    // that.
    EXPECT_EQ(slurp(dir / "kept.wav"), "kept");
    const CliResult forced = render(args + " --force");
    ASSERT_EQ(forced.status, 0) << forced.err;
    // Reading the file back proves that real audio replaced the old text: 24000 frames in stereo.
    EXPECT_EQ(readWav(dir / "kept.wav").samples.size(), 2u * 24000);
    EXPECT_EQ(slurp(dir / "kept.txt").rfind("ORVANEZEPHYL_V2:", 0), 0u);
}
