// The editor at every factor: the default that fits the screen, the user's pick kept in
// settings.ini, the layout, hit areas and partial repaints multiplied by the factor (recorded
// drawing), and the VST 2 rectangle and resize request.

#include "core/parameters.h"
#include "editor/editor_scale.h"
#include "editor/interaction.h"
#include "editor/knobs.h"
#include "editor/vault_link.h"
#include "formats/vst2/host_interface.h"
#include "formats/vst2/plugin_instance.h"
#include "graphics/scaled_target.h"
#include "support/recording_host.h"
#include "support/temp_app_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

using namespace zephyl;
using zephyl::test::countLines;
using zephyl::test::RecordingHost;

namespace {

std::string num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

bool sameRect(RectI a, RectI b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

std::string text(RectI r) {
    return "(" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," +
           std::to_string(r.h) + ")";
}

const KnobSpec& knobOf(int parameter) {
    static const auto knobs = buildKnobList(false);
    for (const KnobSpec& k : knobs)
        if (k.parameter == parameter) return k;
    return knobs[0];
}

// The factors of the control and two a host may ask for.
constexpr float kFactors[] = {0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 1.1f, 2.5f};

class ScaledEditor : public ::testing::Test {
  protected:
    PluginInstance slot;
    EditorSession& session = slot.editorSession();
    RecordingHost host;
    VaultLink saved = vaultLink();

    void SetUp() override {
        vaultLink().saveNow = [](EditorSession&) {};
        session.vaultSavePending = false;
    }
    void TearDown() override { vaultLink() = saved; }

    void at(float scale) {
        session.scale = scale;
        session.scaleDecided = true;
        host.width = scaledEditorWidth(scale);
        host.height = scaledEditorHeight(scale);
    }
};

} // namespace

TEST(EditorScale, DefaultFitsTheWorkAreaOrTakesTheLargestFactorThatDoes) {
    struct Case {
        int w, h;
        float system;
        float expected;
    };
    const Case cases[] = {
        {1366, 728, 1.0f, 0.75f},  // a 1366 x 768 laptop with its task bar: 760 rows do not fit
        {1366, 768, 1.0f, 1.0f},   // the whole screen does
        {1920, 1040, 1.0f, 1.0f},  // no upscaling without a system factor
        {1920, 1040, 1.5f, 1.25f}, // 1140 rows do not fit, 950 do
        {2560, 1400, 2.0f, 1.75f},
        {3840, 2100, 2.0f, 2.0f},
        {3840, 2100, 1.1f, 1.1f}, // any factor the system has, when it fits
        {800, 600, 1.0f, 0.75f},  // nothing fits: the smallest
        {0, 0, 1.5f, 1.5f},       // unknown screen: the system's factor
        {1920, 1080, 0.0f, 1.0f}, // no factor at all: 1
        {1920, 1080, NAN, 1.0f},
        {9000, 9000, 9.0f, 4.0f}, // bounded
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(fittingScale(c.w, c.h, c.system), c.expected) << c.w << "x" << c.h << " @" << c.system;
    EXPECT_EQ(scaledEditorWidth(1.25f), 1600);
    EXPECT_EQ(scaledEditorHeight(1.25f), 950);
    EXPECT_EQ(scaledEditorHeight(0.75f), 570);
}

TEST(EditorScale, TheControlStepsThroughTheListAndWraps) {
    struct Case {
        float from;
        int step;
        float to;
    };
    for (const Case& c : {Case{1.0f, 1, 1.25f}, Case{2.0f, 1, 0.75f}, Case{0.75f, -1, 2.0f}, Case{1.5f, -1, 1.25f},
                          Case{1.1f, 1, 1.25f}, Case{1.1f, -1, 1.0f}, Case{3.0f, 1, 0.75f}, Case{0.5f, -1, 2.0f}})
        EXPECT_FLOAT_EQ(steppedScale(c.from, c.step), c.to) << c.from << " " << c.step;
}

TEST(EditorScale, TheUsersPickIsSavedInTheSettingsAndWinsOverTheHost) {
    TempAppData appData;
    std::filesystem::create_directories(appData.root / "OrvaneAudio");
    const auto ini = appData.root / "OrvaneAudio" / "settings.ini";
    std::ofstream(ini) << "[Updates]\nReleaseHost=releases.test\n";
    EXPECT_FLOAT_EQ(savedEditorScale(), 0.0f);

    PluginInstance slot;
    EditorSession& session = slot.editorSession();
    EXPECT_FALSE(session.scaleDecided);
    EXPECT_TRUE(setHostEditorScale(session, 2.0f)) << "a host's factor is taken while the user has none";
    EXPECT_FLOAT_EQ(session.scale, 2.0f);

    pickEditorScale(session, 1.5f);
    EXPECT_FLOAT_EQ(session.scale, 1.5f);
    const std::string written = TempAppData::readAll(ini);
    EXPECT_NE(written.find("[Updates]\nReleaseHost=releases.test\n"), std::string::npos) << written;
    EXPECT_NE(written.find("[Editor]\nScalePercent=150\n"), std::string::npos) << written;
    EXPECT_FLOAT_EQ(savedEditorScale(), 1.5f);
    EXPECT_FALSE(setHostEditorScale(session, 2.0f));
    EXPECT_FLOAT_EQ(session.scale, 1.5f);
    pickEditorScale(session, 1.75f); // replaced, not added
    EXPECT_NE(TempAppData::readAll(ini).find("[Editor]\nScalePercent=175\n"), std::string::npos);

    // Another instance starts at the pick; a value out of bounds is no pick.
    PluginInstance other;
    EXPECT_FLOAT_EQ(decideEditorScale(other.editorSession()), 1.75f);
    std::ofstream(ini) << "[Editor]\nScalePercent=900\n";
    EXPECT_FLOAT_EQ(savedEditorScale(), 0.0f);
}

// The VST 2 rectangle reports the window's size at the factor; a pick asks the host to resize
// (audioMasterSizeWindow, opcode 15, width in index and height in value).
namespace {
struct HostCall {
    int32_t opcode;
    int32_t index;
    intptr_t value;
};
std::vector<HostCall> gHostCalls;
intptr_t recordingHost(vst2::AEffect*, int32_t opcode, int32_t index, intptr_t value, void*, float) {
    gHostCalls.push_back({opcode, index, value});
    return opcode == vst2::kHostSizeWindow ? 1 : 0;
}
} // namespace

TEST(EditorScale, Vst2RectangleFollowsTheFactorAndAPickAsksTheHostToResize) {
    TempAppData appData;
    gHostCalls.clear();
    vst2::AEffect* effect = createPluginDescriptor(recordingHost);
    ASSERT_NE(effect, nullptr);
    vst2::ERect* rect = nullptr;
    ASSERT_EQ(effect->dispatcher(effect, vst2::kEditGetRect, 0, 0, &rect, 0.0f), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 1280);
    EXPECT_EQ(rect->bottom - rect->top, 760);

    auto* instance = static_cast<PluginInstance*>(effect->object);
    pickEditorScale(instance->editorSession(), 1.25f);
    ASSERT_FALSE(gHostCalls.empty());
    EXPECT_EQ(gHostCalls.back().opcode, 15);
    EXPECT_EQ(gHostCalls.back().index, 1600);
    EXPECT_EQ(gHostCalls.back().value, 950);
    ASSERT_EQ(effect->dispatcher(effect, vst2::kEditGetRect, 0, 0, &rect, 0.0f), 1);
    EXPECT_EQ(rect->right - rect->left, 1600);
    EXPECT_EQ(rect->bottom - rect->top, 950);
    effect->dispatcher(effect, vst2::kClose, 0, 0, nullptr, 0.0f);
}

TEST(EditorScale, OutwardRoundingCoversTheRectangle) {
    struct Case {
        RectI in;
        float scale;
        RectI out;
    };
    const Case cases[] = {
        {{10, 56, 52, 678}, 1.5f, {15, 84, 78, 1017}},
        {{1, 1, 1, 1}, 1.5f, {1, 1, 2, 2}}, // 1.5 .. 3 covers pixels 1 and 2
        {{866, 432, 168, 142}, 1.25f, {1082, 540, 211, 178}}, // 1082.5 .. 1292.5
        {{3, 3, 1, 1}, 0.75f, {2, 2, 1, 1}}, // 2.25 .. 3
        {{40, 40, 40, 40}, 2.0f, {80, 80, 80, 80}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(sameRect(scaleOutward(c.in, c.scale), c.out)) << text(scaleOutward(c.in, c.scale));
        const RectI back = unscaleOutward(scaleOutward(c.in, c.scale), c.scale);
        EXPECT_LE(back.x, c.in.x);
        EXPECT_GE(back.x + back.w, c.in.x + c.in.w);
    }
}

// Every factor draws the same layout with every coordinate, size and pen multiplied: the static
// layer's first panel and a knob's face (a device-sized bitmap drawn one to one, so it stays
// sharp), and the layers are made at the window's size.
TEST_F(ScaledEditor, LayoutIsTheSameAtEveryFactorMultiplied) {
    const KnobSpec& spread = knobOf(param::P_Sprd);
    for (const float s : kFactors) {
        at(s);
        host.statics = {};
        host.back = {};
        paintEditor(host, session, nullptr, {0, 0, 0, 0});
        EXPECT_EQ(host.back.w, scaledEditorWidth(s)) << s;
        EXPECT_EQ(host.statics.h, scaledEditorHeight(s)) << s;
        // The 60-unit dial of STEREO SPREAD at (217, 266): device pixels ceil(60 s), placed at
        // the multiplied position and drawn at its own size.
        const int px = static_cast<int>(std::ceil(60 * s - 1e-3));
        const std::string dial = "drawBitmap " + std::to_string(px) + "x" + std::to_string(px) + " (" +
                                 num(217.0f * s) + "," + num(266.0f * s) + "," + num(60.0f * s) + "," +
                                 num(60.0f * s) + ")";
        EXPECT_EQ(countLines(host.back.lines, dial), 1) << s << ": " << dial;
        EXPECT_NEAR(spread.cx * s, (217.0f + 30.0f) * s, 1.0f);
        // Text keeps its layout at a multiplied size (not a stretched picture).
        const std::string control = "\"" + std::to_string(static_cast<int>(std::lround(s * 100))) +
                                    "%\" font Segoe UI " + num(9.0f * s) + " bold (" + num(736.0f * s) + ",";
        EXPECT_EQ(countLines(host.back.lines, control), 1) << "the factor's control shows it: " << control;
    }
}

// A knob's hit area at a factor is the 100 % one multiplied: a press just inside its radius
// plus the slack (10 units) grabs it, one just outside does not.
TEST_F(ScaledEditor, HitAreasScaleWithTheFactor) {
    const KnobSpec& k = knobOf(param::P_Dpth);
    for (const float s : kFactors) {
        at(s);
        const float reach = k.radius + 10.0f;
        for (const auto& [offset, grabbed] : {std::pair{reach - 0.4f, true}, std::pair{reach + 0.4f, false}}) {
            session.editor.dragParameter = -1;
            editorLeftButtonDown(session, host, (k.cx + offset) * s, k.cy * s);
            EXPECT_EQ(session.editor.dragParameter == k.parameter, grabbed) << s << " offset " << offset;
            editorLeftButtonUp(session, host, (k.cx + offset) * s, k.cy * s);
        }
        // The header's next-preset button, pressed at its multiplied centre.
        const int program = session.core.currentProgram();
        editorLeftButtonDown(session, host, (kNextPresetHit.x0 + 13) * s, (kNextPresetHit.y0 + 13) * s);
        EXPECT_EQ(session.core.currentProgram(), (program + 1) % kNumPresets) << s;
    }
}

// What a tick invalidates is the 100 % rectangle multiplied and rounded outward, and a partial
// repaint refreshes, clips and presents exactly those window pixels.
TEST_F(ScaledEditor, PartialRepaintRectanglesScale) {
    std::vector<RectI> atOne;
    for (const float s : kFactors) {
        at(s);
        paintEditor(host, session, nullptr, {0, 0, 0, 0});
        session.editor.dragParameter = param::DryWet;
        session.core.setParameter(param::DryWet, 0.2f);
        host.tickMs += 25;
        editorTick(session, host);
        session.core.setParameter(param::DryWet, s / 4.0f);
        host.invalidatedRects.clear();
        host.tickMs += 25;
        editorTick(session, host);
        ASSERT_EQ(host.invalidatedRects.size(), 2u) << s;
        if (s == 1.0f) atOne = host.invalidatedRects;
        if (atOne.empty()) atOne = {{866, 432, 168, 142}, {1048, 424, 149, 149}};
        for (size_t i = 0; i < 2; ++i)
            EXPECT_TRUE(sameRect(host.invalidatedRects[i], scaleOutward(atOne[i], s)))
                << s << ": " << text(host.invalidatedRects[i]);
        session.editor.dragParameter = -1;

        const ClipRegion region{host.invalidatedRects};
        host.back.lines.clear();
        host.staticCopies.clear();
        host.presents.clear();
        paintEditor(host, session, &region, region.rects[0]);
        ASSERT_EQ(host.presents.size(), 1u);
        EXPECT_TRUE(sameRect(host.presents[0], region.rects[0])) << s;
        EXPECT_TRUE(sameRect(host.staticCopies.at(0), region.rects[0])) << s;
        EXPECT_EQ(host.back.lines.front(), "setClip " + text(region.rects[0]) + " " + text(region.rects[1])) << s;
    }
}

TEST_F(ScaledEditor, TheControlPicksTheNextFactorAndKnobFacesAreMadeAgain) {
    TempAppData appData;
    at(1.0f);
    paintEditor(host, session, nullptr, {0, 0, 0, 0});
    const size_t faces = session.editor.knobFaceCache.size();
    EXPECT_GT(faces, 0u);
    const RectI c = kScaleControlArea;
    editorLeftButtonDown(session, host, c.x + 5.0f, c.y + 5.0f);
    EXPECT_FLOAT_EQ(session.scale, 1.25f);
    EXPECT_FLOAT_EQ(savedEditorScale(), 1.25f);
    editorRightButtonDown(session, host, (c.x + 5.0f) * 1.25f, (c.y + 5.0f) * 1.25f);
    EXPECT_FLOAT_EQ(session.scale, 1.0f);
    session.scale = 1.5f;
    host.width = scaledEditorWidth(1.5f);
    host.height = scaledEditorHeight(1.5f);
    const int staticsBefore = host.statics.creations;
    paintEditor(host, session, nullptr, {0, 0, 0, 0});
    EXPECT_EQ(host.statics.creations, staticsBefore + 1);
    EXPECT_EQ(countLines(host.back.lines, "createBitmap 90x90"), 1) << "the 60-unit face made at 90 pixels";
}
