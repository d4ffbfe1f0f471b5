// The process call as a host makes it: missing buffers, in-place processing, the host's bypass
// request, and the one time-info query per block with the tempo the plug-in accepts.

#include "plugin_fixture.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

using namespace zephyl::testhost;

namespace {

// Drives the audio entry points with good, missing and shared buffers and compares the results
// sample for sample. Many tests feed the same signal to two fresh slots in different ways and
// demand identical output, which works because new slots start in the same state and get the same
// blocks in the same order. The tempo tests do likewise with one new slot per transport setting.
// The last test runs audio and host edits on two threads at once.
constexpr float kMarker = 0.7f; // what the host's output buffers hold before the call

class Process : public PluginTest {
  protected:
    // A second slot in the same state, to compare two ways of driving the same input.
    PluginSlot& twin() {
        // Opened on first use, which may come after the main slot has already processed a block.
        // They still match, because the twin starts from the same fresh state and is then given
        // the same blocks from the first one on.
        if (!twinSlot) twinSlot = host.openSlot();
        return *twinSlot;
    }

    // Exact comparison: a NaN equals nothing and so makes the answer false.
    static bool allEqual(const std::vector<float>& v, float x) {
        for (float y : v)
            if (y != x) return false;
        return true;
    }

    PluginSlot* twinSlot = nullptr;
};

} // namespace

TEST_F(Process, NullInputsClearBothOutputs) {
    StereoBlock block(256, 0.5f, 0.5f, kMarker);
    slot->processReplacing(nullptr, block.outputs, block.frames);
    EXPECT_TRUE(allEqual(block.outL, 0.0f));
    EXPECT_TRUE(allEqual(block.outR, 0.0f));

    StereoBlock firstMissing(256, 0.5f, 0.5f, kMarker);
    // A missing left input counts as no input at all, even with a right one present; the opposite
    // case, a missing right input, falls back to the left.
    float* inputs[2] = {nullptr, firstMissing.inR.data()};
    slot->processReplacing(inputs, firstMissing.outputs, firstMissing.frames);
    EXPECT_TRUE(allEqual(firstMissing.outL, 0.0f));
    EXPECT_TRUE(allEqual(firstMissing.outR, 0.0f));
}

TEST_F(Process, MissingOutputsOrFramesDoNothingAtAll) {
    host.clearRecords();
    StereoBlock block(256, 0.5f, 0.5f, kMarker);
    float* leftOnly[2] = {block.outL.data(), nullptr};
    float* rightOnly[2] = {nullptr, block.outR.data()};
    slot->processReplacing(block.inputs, leftOnly, block.frames);
    slot->processReplacing(block.inputs, rightOnly, block.frames);
    slot->processReplacing(block.inputs, nullptr, block.frames);
    // Null inputs would normally clear the outputs. With one output missing the call must not even
    // do that, so the check on the outputs has to win over the clearing.
    slot->processReplacing(nullptr, leftOnly, block.frames);
    slot->processReplacing(block.inputs, block.outputs, 0);
    slot->processReplacing(block.inputs, block.outputs, -64);
    EXPECT_TRUE(allEqual(block.outL, kMarker)) << "the left output was written";
    EXPECT_TRUE(allEqual(block.outR, kMarker)) << "the right output was written";
    EXPECT_EQ(host.timeQueries(), 0) << "a call that does nothing asked for the time";
}

TEST_F(Process, OutputIsTheEffectNotTheInput) {
    StereoBlock block(512);
    fillTestSignal(block, 0);
    slot->process(block);
    EXPECT_TRUE(allFinite(block.outL));
    EXPECT_TRUE(allFinite(block.outR));
    // Compares whole channels, so a single differing sample is enough to pass.
    EXPECT_NE(block.outL, block.inL) << "program 0 passed the input through unchanged";
    EXPECT_NE(block.outR, block.inR);
}

TEST_F(Process, InPlaceBuffersGiveTheSameResultAsSeparateOnes) {
    const int frames = 512;
    // Each block continues the signal where the last one ended, so differences carried in the
    // engine's state from block to block would show up too.
    for (int b = 0; b < 8; ++b) {
        StereoBlock separate(frames);
        fillTestSignal(separate, b * frames);
        StereoBlock inPlace(frames);
        fillTestSignal(inPlace, b * frames);
        // The same two pointers serve as input and output, so after the call inPlace.inL and inR
        // hold the result. An engine that wrote a sample before it had finished reading that input
        // would differ from the separate buffers.
        float* shared[2] = {inPlace.inL.data(), inPlace.inR.data()};

        slot->process(separate);
        twin().processReplacing(shared, shared, frames);
        ASSERT_EQ(inPlace.inL, separate.outL) << "block " << b;
        ASSERT_EQ(inPlace.inR, separate.outR) << "block " << b;
    }
}

TEST_F(Process, MissingRightInputUsesTheLeftInput) {
    const int frames = 512;
    for (int b = 0; b < 4; ++b) {
        StereoBlock mono(frames);
        fillTestSignal(mono, b * frames);
        float* leftOnly[2] = {mono.inL.data(), nullptr};
        StereoBlock dual(frames);
        fillTestSignal(dual, b * frames);
        dual.inR = dual.inL;
        // Assigning a vector may move its storage, so the pointer the plug-in will read is taken
        // again after the copy.
        dual.inputs[1] = dual.inR.data();

        slot->processReplacing(leftOnly, mono.outputs, frames);
        twin().process(dual);
        ASSERT_EQ(mono.outL, dual.outL) << "block " << b;
        ASSERT_EQ(mono.outR, dual.outR) << "block " << b;
    }
}

TEST_F(Process, AccumulatingEntryReplacesLikeTheReplacingOne) {
    StereoBlock replacing(512, 0.0f, 0.0f, kMarker);
    fillTestSignal(replacing, 0);
    // The 0.7 already in the outputs is what exposes real accumulation: an entry that added to the
    // buffer would be off by that amount.
    StereoBlock accumulating(512, 0.0f, 0.0f, kMarker);
    fillTestSignal(accumulating, 0);
    slot->process(replacing);
    twin().processAccumulating(accumulating.inputs, accumulating.outputs, accumulating.frames);
    EXPECT_EQ(accumulating.outL, replacing.outL);
    EXPECT_EQ(accumulating.outR, replacing.outR);
}

// The host's soft bypass is the user's: a 10 ms crossfade, then the input sample for sample;
// released, the sound comes back.
TEST_F(Process, HostBypassRequestCrossfadesToTheExactInput) {
    EXPECT_EQ(slot->canDo("bypass"), 1);
    EXPECT_EQ(slot->dispatch(vst2::kSetBypass, 0, 1), 1);
    const Rendered bypassed = renderTestSignal(*slot, 8);
    StereoBlock input(512);
    // Block 0 is left out because it holds the crossfade: 10 ms is 441 frames at 44.1 kHz or 480
    // at 48 kHz, both less than 512.
    for (int b = 1; b < 8; ++b) {
        fillTestSignal(input, b * 512);
        EXPECT_EQ(std::vector<float>(bypassed.left.begin() + b * 512, bypassed.left.begin() + (b + 1) * 512), input.inL)
            << "block " << b;
        EXPECT_EQ(std::vector<float>(bypassed.right.begin() + b * 512, bypassed.right.begin() + (b + 1) * 512),
                  input.inR)
            << "block " << b;
    }
    EXPECT_EQ(slot->dispatch(vst2::kSetBypass, 0, 0), 1);
    // Goes on at frame 8 x 512, where the bypassed part ended. Only the last of the four blocks is
    // compared, the one starting at frame 11 x 512, well after the fade back.
    const Rendered back = renderTestSignal(*slot, 4, 512, 8 * 512);
    fillTestSignal(input, 11 * 512);
    EXPECT_NE(std::vector<float>(back.left.begin() + 3 * 512, back.left.end()), input.inL)
        << "the slot still passes the input through";
    EXPECT_TRUE(allFinite(back.left) && allFinite(back.right));
}

TEST_F(Process, AsksForTheTimeOncePerBlock) {
    host.clearRecords();
    renderTestSignal(*slot, 5, 256);
    EXPECT_EQ(host.timeQueries(), 5);
    EXPECT_EQ(host.lastTimeRequestMask(), 0x602) << "tempo, musical position and transport state";
    // The count above already proves there were callbacks; this shows that none of them was
    // anything but the time query.
    for (int32_t opcode : host.callbackOpcodes())
        EXPECT_EQ(opcode, vst2::kHostGetTime);

    host.clearRecords();
    StereoBlock single(1);
    slot->process(single);
    EXPECT_EQ(host.timeQueries(), 1) << "a one-frame block";
}

namespace {
// Everything that follows the host tempo: synced phaser and delay LFOs at full depth, the synced
// trance gate on the amplitude, and the synced LFO of the selected EQ band.
void followTempo(const PluginSlot& s) {
    s.setParameter(2, 1.0f);  // P_Dpth
    s.setParameter(6, 1.0f);  // P_Sync
    // With indices 0 to 15, 0.2 x 15 = 3; the EQ division further down is 0.4 x 15 = 6.
    s.setParameter(7, 0.2f);  // P_Div index 3: 1/16
    s.setParameter(12, 1.0f); // F_Dpth
    s.setParameter(16, 1.0f); // F_Sync
    s.setParameter(17, 0.2f); // F_Div 1/16
    // The gate's target and the EQ's main switch are not written here: the helper relies on
    // program 0 having Gt_Tgt at 0.0, the amplitude, and EQ_En at 1.0. On a slot with other values
    // it would test less.
    s.setParameter(24, 1.0f); // Gt_En
    s.setParameter(40, 1.0f); // Gt_Sync
    s.setParameter(28, 1.0f); // Gt_Dpth
    s.setParameter(34, 1.0f); // EQ_Lfo of the selected band
    s.setParameter(35, 1.0f); // EQ_Sync
    s.setParameter(36, 0.4f); // EQ_Div index 6: 1/4
    s.setParameter(38, 1.0f); // EQ_Dpth
}

// Renders 16 blocks on a slot of its own, so the modulation starts from the same state every time
// and two results differ only through the tempo. Position and playback are switched off to keep
// them out of the comparison. The transport stays set on the host after the call.
Rendered renderAtTempo(TestHost& host, double tempo, bool tempoValid = true) {
    Transport t;
    t.tempoBpm = tempo;
    t.tempoValid = tempoValid;
    t.ppqValid = false;
    t.playing = false;
    host.setTransport(t);
    PluginSlot* s = host.openSlot();
    followTempo(*s);
    Rendered r = renderTestSignal(*s, 16);
    s->close();
    return r;
}
} // namespace

TEST_F(Process, NullTimeAnswerMeansNoTempoNoPositionStopped) {
    Transport none;
    none.answerNull = true;
    host.setTransport(none);
    followTempo(*slot);
    // Must be rendered before renderAtTempo below, which replaces the host's null answer with a
    // real transport.
    const Rendered withNull = renderTestSignal(*slot, 16);
    EXPECT_TRUE(allFinite(withNull.left));
    EXPECT_TRUE(allFinite(withNull.right));

    // The same as a host that reports 120 BPM, no position and a stopped transport.
    EXPECT_EQ(renderAtTempo(host, 120.0), withNull);
}

TEST_F(Process, TempoOutsideTwentyToFourHundredCountsAsOneHundredTwenty) {
    const Rendered at120 = renderAtTempo(host, 120.0);
    // Without this guard the equalities below would also hold for a plug-in that ignored the tempo
    // altogether.
    ASSERT_NE(renderAtTempo(host, 150.0), at120) << "the synced modulation does not follow the host tempo";

    // 400.5 and 19.9 lie just outside the range whose ends, 20 and 400, are checked as valid
    // below.
    for (double outside : {500.0, 400.5, 19.9, 10.0, 0.0, -120.0, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()})
        EXPECT_EQ(renderAtTempo(host, outside), at120) << "tempo " << outside;
    EXPECT_EQ(renderAtTempo(host, 150.0, false), at120) << "a tempo without its valid flag";
    EXPECT_NE(renderAtTempo(host, 20.0), at120) << "20 BPM is a valid tempo";
    EXPECT_NE(renderAtTempo(host, 400.0), at120) << "400 BPM is a valid tempo";
}

TEST_F(Process, AudioThreadKeepsRunningWhileTheHostEditsFromItsOwnThread) {
    // A host processes on its audio thread while its user-interface thread automates parameters,
    // asks for their texts and switches programs (each switch resets the engine mid-stream).
    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        StereoBlock block(256);
        int frame = 0;
        // Runs until told to stop and also until 50 blocks are done, so the count checked at the
        // end is reached even if the edits finish first.
        while (!stop.load(std::memory_order_relaxed) || blocks.load() < 50) {
            fillTestSignal(block, frame);
            frame += block.frames;
            slot->process(block);
            if (!allFinite(block.outL) || !allFinite(block.outR)) finite = false;
            blocks.fetch_add(1);
        }
    });
    for (int round = 0; round < 200; ++round) {
        for (int i = 0; i < 48; ++i) {
            // Gives steps of 0.1 from 0 to 1 that shift each round: in round 1, index 0 gets 0.7
            // and index 4 wraps to 0.
            slot->setParameter(i, static_cast<float>((round * 7 + i) % 11) / 10.0f);
            (void)slot->parameterDisplay(i);
            (void)slot->getParameter(i);
        }
        // Rounds 0, 20, ... 180 select programs 0, 10, ... 90.
        if (round % 20 == 0) slot->dispatch(vst2::kSetProgram, 0, round / 2);
        if (round % 50 == 0) slot->dispatch(vst2::kMainsChanged, 0, 1);
    }
    stop = true;
    // The thread uses the locals by reference, so it must have ended before the results are read
    // and the function returns.
    audio.join();
    EXPECT_TRUE(finite.load()) << "a block came out with NaN or infinity";
    EXPECT_GE(blocks.load(), 50);
    // The last switch was in round 180, to program 90; the parameter writes after it must not
    // change the program number.
    EXPECT_EQ(slot->dispatch(vst2::kGetProgram), 90);
}
