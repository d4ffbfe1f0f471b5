#pragma once
// 24-band equaliser in double precision: RBJ cookbook bell, shelves, high/low-pass and notch,
// each band with its own LFO that swings its frequency in octaves (free or tempo-synced), with a
// stability guard and per-channel NaN recovery.
//
// Clock. In the engine the bands are redesigned on the engine's own sample clock, every
// kEqStride samples (a tick), never per host block: a band LFO steps on the same samples
// whatever the host's block size. A band's gain and frequency glide to a new setting (the
// engine's glide, smoothing.h, in dB and in octaves); while one glides, its coefficients move
// sample by sample in a straight line from one tick's design to the next, so automation and
// jumps are heard as a sweep, not as steps. A setting that stands is designed once and kept.
//
// Band settings are written by the host / editor threads and read by the audio thread, so
// every setting is a relaxed atomic; the designed coefficients and `modFreq` are published
// back the same way for the editor's response curve.

#include "dsp/simd/wide_lanes.h"
#include "dsp/smoothing.h"
#include "dsp/stereo.h"

#include <array>
#include <atomic>

namespace zephyl {

constexpr int kMaxEqBands = 24;
// Samples of the engine's clock between two ticks of the equaliser.
constexpr int kEqStride = 64;

enum EqBandType : int { kBell = 0, kLowShelf = 1, kHighShelf = 2, kHighPass = 3, kLowPass = 4, kNotch = 5 };

struct EqBand {
    std::atomic<bool> enabled{true};
    std::atomic<int> type{kBell};
    std::atomic<float> freq{1000.0f}; // Hz 20..20000
    std::atomic<float> gain{0.0f};    // dB -24..24
    std::atomic<float> q{1.0f};       // 0.1..18
    std::atomic<bool> lfoOn{false};
    std::atomic<bool> lfoSync{true};
    std::atomic<int> lfoDiv{6};          // 0..15
    std::atomic<float> lfoRate{1.0f};    // Hz 0.01..20
    std::atomic<float> lfoDepth{0.5f};   // 0..1
    std::atomic<int> lfoWave{0};         // 0..5
    std::atomic<double> lfoPhase{0.0};   // 0..1, advanced by the audio thread
    std::atomic<float> modFreq{1000.0f}; // the frequency last designed (telemetry)
    // The designed biquad b0, b1, b2, a1, a2 (telemetry for the response curve).
    std::array<std::atomic<double>, 5> shownCoefficients{1.0, 0.0, 0.0, 0.0, 0.0};
};

// Every setting of a band at once, for a control-thread writer (a new band, a loaded chunk, the
// default layout): the same stores in one place. Leaves the LFO phase and the telemetry alone.
struct EqBandSettings {
    int type = kBell;
    float freqHz = 1000.0f, gainDb = 0.0f, q = 1.0f;
    bool lfoOn = false, lfoSync = true;
    int lfoDiv = 6;
    float lfoRate = 1.0f, lfoDepth = 0.5f;
    int lfoWave = 0;
};
void storeBandSettings(EqBand& band, const EqBandSettings& s);

// Audio-thread state of one band's filter.
struct EqBandFilter {
    int typeUsed = kBell;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    // States in channel pairs (s1 left/right, then s2 left/right): the sample loop runs both
    // channels of a band in one vector step.
    double s1L = 0.0, s1R = 0.0, s2L = 0.0, s2R = 0.0;
    int status = 0; // 0 designed as asked, 1 feedback slightly clamped, 2 replaced by pass-through
    // The glides of the gain (dB) and of the frequency (log2 of Hz), moved on at each tick.
    LinearGlide gainGlide, pitchGlide;
    // What the band was last designed for: a tick redesigns it only when one of them changed.
    int designedType = -1;
    double designedFreq = 0.0, designedGain = 0.0, designedQ = 0.0, designedRate = 0.0;
    // While it glides: the coefficients at the end of the stretch and the increments per sample
    // that lead there from b0..a2.
    bool ramping = false;
    double e0 = 1.0, e1 = 0.0, e2 = 0.0, ea1 = 0.0, ea2 = 0.0;
    double d0 = 0.0, d1 = 0.0, d2 = 0.0, da1 = 0.0, da2 = 0.0;
};

// Status of a designed band.
constexpr int kEqDesigned = 0;
constexpr int kEqFeedbackClamped = 1;
constexpr int kEqPassThrough = 2;

struct EqCoefficients {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    int status = kEqDesigned;
};

// Any thread, real-time safe. Cookbook design of one band at freqHz (limited to [10, 0.48 fs]),
// gainDb, q (limited to [0.1, 24]) and fs in Hz; a type outside 1..5 designs "BELL". The result
// is normalised by a0 and has passed the stability guard.
EqCoefficients designEqBand(int type, double freqHz, double gainDb, double q, double fs);

// Any thread, real-time safe. The stability guard on normalised coefficients: non-finite values
// give pass-through (status 2); feedback just outside the stable triangle is pulled inside
// (status 1) when the change is at most 1e-8, otherwise pass-through (status 2).
EqCoefficients guardEqCoefficients(EqCoefficients c);

// Beats per cycle of band-LFO division 0..15 ("1/64" .. "8 Bar"); the index is limited to 0..15.
double eqDivisionBeatsPerCycle(int index);

// Band LFO wave -1..1 at phase01 in [0, 1); wave 5 ("S&H") hashes the phase into a random value
// that steps every thousandth of a cycle. A wave outside 0..5 gives 0.
double eqLfoWave(int wave, double phase01);

struct Equaliser {
    std::atomic<int> bandCount{4};
    std::array<EqBand, kMaxEqBands> bands;
    std::array<EqBandFilter, kMaxEqBands> filters;

    // Any thread: setters ignore an index outside 0..23, clamp the value to the band's range and
    // ignore a NaN (the band keeps its setting).
    void setBandGain(int band, float gainDb);
    void setBandFreq(int band, float freqHz);
    void setBandQ(int band, float q);
    void setBandLfoDiv(int band, int division);
    void setBandLfoRate(int band, float rateHz);
    void setBandLfoDepth(int band, float depth);
    void setBandLfoWave(int band, int wave);
    // Control thread: the default four-band layout (EQ_En is switched on by the engine).
    void setEqDefaults();

    // Audio thread: clear all 24 filters' states (settings, coefficients and LFO phases stay); a
    // coefficient ramp under way ends on its target.
    void reset();
    // Audio thread, at the start of a host block (or of a stretch of one), real-time safe: the band
    // settings as they stand now, kept for the ticks that follow. A changed gain or frequency
    // glides there over kGlideSeconds of ticks; with `snap` (after a reset, a program load, a
    // pause) it is taken at once. fs in Hz, tempo in BPM for synced LFOs.
    void takeSettings(float fs, float tempoBpm, bool snap);
    // Audio thread, real-time safe: samples [clock, clock + n) of the engine's clock. At each
    // multiple of kEqStride the band LFOs move on by kEqStride samples and every enabled band
    // below the count whose design changed is redesigned (publishing `modFreq` and its
    // coefficients). With l and r (else null: the clock alone, as while the equaliser is off or
    // the engine sleeps), samples 0..n-1 of l/r go through the bands in place, as processBlock
    // does. Returns whether the AVX form ran.
    bool runClocked(float* l, float* r, int n, long long clock, bool wide);
    // Audio thread, real-time safe: the stage on its own, outside the engine's clock. Takes the
    // settings at once, moves every enabled band LFO below the count on by `frames` at fs Hz and
    // designs every such band now, as a tick would.
    void prepareBlock(int frames, float fs, float tempoBpm);
    // Audio thread, per chunk, real-time safe: samples 0..n-1 of l/r in place through the bands
    // chosen by the last design, in double precision, band by band over the whole chunk
    // (each sample still passes the bands in band order). With `wide` (the engine's choice, only
    // where wideVectorsAvailable() holds) four bands at a time run in 256-bit registers; the same
    // bits either way. Returns whether that AVX form ran.
    // Kept out of line: inlined into the engine's block, its recursions lost their registers to the
    // rest of the block and went through memory on every sample.
    [[gnu::noinline]] bool processBlock(float* l, float* r, int n, bool wide) {
        return processStretch(l, r, n, 0, wide);
    }

    // A band processed this block (enabled and below the count): its coefficients copied once
    // per block, each duplicated for the left/right lanes, and where its states live.
    // A gliding band carries its increments per sample as well; its coefficients at the first
    // sample of the stretch are b0 + d0 and so on.
    struct ActiveBand {
        double b0[2], b1[2], b2[2], a1[2], a2[2];
        double* states; // &filters[k].s1L: s1L, s1R, s2L, s2R
        const EqBandFilter* ramp; // the band's filter while it glides, else null
    };

  private:
    // One band's settings as taken at a block start.
    struct TakenBand {
        bool enabled = false;
        int type = kBell;
        float freq = 1000.0f, gain = 0.0f, q = 1.0f;
        bool lfoOn = false, lfoSync = true;
        int lfoDiv = 6, lfoWave = 0;
        float lfoRate = 1.0f, lfoDepth = 0.5f;
    };
    std::array<TakenBand, kMaxEqBands> taken{};
    int takenCount = 0;
    double takenRate = 0.0; // 0 until the first takeSettings with a valid rate
    float takenTempo = 120.0f;
    bool anyMotion = false; // a band LFO on, a glide moving or a setting not yet designed
    bool settingsChanged = true;

    std::array<ActiveBand, kMaxEqBands> active{};
    int activeCount = 0;

    // A tick: LFOs moved on by lfoFrames, glides by kEqStride (when glide), designs.
    void designBands(double lfoFrames, bool glide);
    // The chunk through the active bands, `offset` samples into the current stretch.
    [[gnu::noinline]] bool processStretch(float* l, float* r, int n, int offset, bool wide);
};

} // namespace zephyl
