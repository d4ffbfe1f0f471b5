// The frame and the interaction reach the panels only through the component interface: what the
// session registers, where the frame paints a component (its place, its bounds against the clip,
// the overlay over a whole frame), the input it routes in hit order, and the tick's share. A
// probe component stands in for a panel to show the frame's side of the contract; the real
// panels' pictures and input are the panels' own tests.
#include "editor/editor_component.h"

#include "editor/editor_frame.h"
#include "editor/editor_session.h"
#include "editor/interaction.h"
#include "editor/typed_entry.h"
#include "formats/vst2/plugin_instance.h"
#include "support/recording_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zephyl;
using zephyl::test::RecordingHost;
using zephyl::test::VaultSaveCounter;

namespace {

// Records every call the editor makes; answers from its settings.
class Probe final : public EditorComponent {
  public:
    Probe(ComponentPlace where, RectF area, std::vector<std::string>& log)
        : where_(where), area_(area), log_(log) {}
    bool show = true;
    bool dragging = false;
    RectI backdrop{};

    ComponentPlace place() const override { return where_; }
    bool shown(const EditorSession&) const override { return show; }
    RectF bounds() const override { return area_; }
    void paint(GraphicsTarget&, EditorSession&) override { log_.push_back("paint"); }
    RectI backdropArea() const override { return backdrop; }
    void paintBackdrop(GraphicsTarget&) override { log_.push_back("backdrop"); }
    bool hitTest(const EditorSession&, float x, float y) const override { return inside(x, y); }
    void press(EditorSession&, WindowHost&, float, float) override {
        log_.push_back("press");
        dragging = true;
    }
    bool dragMove(EditorSession&, WindowHost&, float, float) override {
        if (dragging) log_.push_back("drag");
        return dragging;
    }
    void release(EditorSession&) override {
        log_.push_back("release");
        dragging = false;
    }
    bool wheel(EditorSession&, WindowHost&, float x, float y, float, bool shift) override {
        log_.push_back(shift ? "wheel shift" : "wheel");
        return inside(x, y);
    }
    bool key(EditorSession&, WindowHost&, int vk) override {
        log_.push_back("key " + std::to_string(vk));
        return vk == winkey::kEscape;
    }
    bool busy(const EditorSession&) const override { return dragging; }
    void tick(EditorSession&, WindowHost& host, const ComponentTick& t) override {
        log_.push_back(std::string("tick") + (t.repaint ? " repaint" : "") +
                       (t.invalidate ? " invalidate" : ""));
        if (t.invalidate) host.invalidateRect({1, 2, 3, 4});
    }
    void startShowing(EditorSession&) override { log_.push_back("start"); }

  private:
    bool inside(float x, float y) const {
        return x >= area_.x && x <= area_.x + area_.w && y >= area_.y && y <= area_.y + area_.h;
    }
    ComponentPlace where_;
    RectF area_;
    std::vector<std::string>& log_;
};

class ComponentTest : public ::testing::Test {
  protected:
    PluginInstance slot;
    EditorSession& session = slot.editorSession();
    RecordingHost host;
    VaultSaveCounter saves;
    std::vector<std::string> log;

    // Replaces the registered panels by one probe.
    Probe& only(ComponentPlace where, RectF area) {
        session.components.clear();
        session.components.push_back(std::make_unique<Probe>(where, area, log));
        return static_cast<Probe&>(*session.components.back());
    }
    int count(const std::string& call) const {
        return static_cast<int>(std::count(log.begin(), log.end(), call));
    }
};

} // namespace

TEST_F(ComponentTest, TheSessionHoldsThePanelsInPaintOrderWithOneCentreDisplayShownPerTab) {
    const ComponentPlace want[] = {ComponentPlace::Overlay, ComponentPlace::CentreDisplay,
                                   ComponentPlace::CentreDisplay, ComponentPlace::GateSection};
    ASSERT_EQ(session.components.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(session.components[i]->place(), want[i]) << i;
    for (const int tab : {0, 1, 2}) {
        session.editor.centreTab = tab;
        int centre = 0;
        for (const auto& c : session.components)
            if (c->place() == ComponentPlace::CentreDisplay && c->shown(session)) {
                ++centre;
                EXPECT_GT(c->backdropArea().w, 0) << tab;
            }
        EXPECT_EQ(centre, 1) << tab;
    }
    EXPECT_FALSE(session.components[0]->shown(session)); // the browser starts closed
}

TEST_F(ComponentTest, PaintsAtItsPlaceOnlyWhereItsBoundsMeetTheClipAndWhileShown) {
    Probe& probe = only(ComponentPlace::GateSection, {444, 538, 392, 170});
    const struct {
        RectI region;
        bool show;
        int paints;
    } cases[] = {
        {{450, 600, 10, 10}, true, 1},  // inside
        {{100, 600, 10, 10}, true, 0},  // the clip misses it
        {{450, 600, 10, 10}, false, 0}, // hidden
    };
    paintEditor(host, session, nullptr, {0, 0, 0, 0});
    for (const auto& c : cases) {
        log.clear();
        probe.show = c.show;
        const ClipRegion region{{c.region}};
        paintEditor(host, session, &region, c.region);
        EXPECT_EQ(count("paint"), c.paints) << c.region.x << " shown " << c.show;
        ASSERT_FALSE(host.presents.empty());
        EXPECT_EQ(host.presents.back().w, c.region.w); // a partial frame stays partial
    }
}

TEST_F(ComponentTest, AShownOverlayIsPaintedOverAWholeFrame) {
    Probe& probe = only(ComponentPlace::Overlay, {200, 56, 880, 504});
    probe.show = false;
    paintEditor(host, session, nullptr, {0, 0, 0, 0});
    EXPECT_EQ(count("paint"), 0); // closed
    probe.show = true;
    host.presents.clear();
    const ClipRegion corner{{{0, 0, 10, 10}}};
    paintEditor(host, session, &corner, {0, 0, 10, 10});
    EXPECT_EQ(count("paint"), 1); // unclipped, though the region misses it
    ASSERT_EQ(host.presents.size(), 1u);
    EXPECT_EQ(host.presents[0].w, 1280);
    EXPECT_EQ(host.presents[0].h, 760);
}

TEST_F(ComponentTest, TheShownComponentsBackdropIsDrawnOnceIntoItsLayer) {
    host.offerBackdrop = true;
    Probe& probe = only(ComponentPlace::CentreDisplay, {444, 92, 392, 266});
    probe.backdrop = {444, 92, 392, 266};
    for (int paint = 0; paint < 3; ++paint)
        paintEditor(host, session, nullptr, {0, 0, 0, 0});
    EXPECT_EQ(count("backdrop"), 1);
    EXPECT_EQ(host.backdrop.w, 836);
    EXPECT_EQ(session.editor.backdropOwner, 0);
    EXPECT_TRUE(session.editor.backdropInLayer);
    // Hidden, nothing of it reaches the layer and the frame copies no backdrop in.
    probe.show = false;
    host.layerCopies.clear();
    paintEditor(host, session, nullptr, {0, 0, 0, 0});
    EXPECT_FALSE(session.editor.backdropInLayer);
    EXPECT_TRUE(host.layerCopies.empty());
}

TEST_F(ComponentTest, InputReachesItInHitOrderAndItsDragKeepsTheTimerRepainting) {
    // In the EQ plot's place: the header, the meters and the knobs come first.
    Probe& probe = only(ComponentPlace::CentreDisplay, {444, 92, 392, 266});
    editorLeftButtonDown(session, host, 1120, 498); // the DRY / WET knob
    editorLeftButtonUp(session, host, 1120, 498);
    EXPECT_EQ(count("press"), 0);
    EXPECT_EQ(count("release"), 1); // every release ends its drags

    const int before = host.invalidations;
    editorLeftButtonDown(session, host, 600, 200);
    EXPECT_EQ(count("press"), 1);
    EXPECT_EQ(host.invalidations, before + 1);
    editorTick(session, host); // the first tick after an open repaints everything
    log.clear();
    editorTick(session, host);
    EXPECT_EQ(log, std::vector<std::string>({"tick repaint invalidate"})) << "busy while dragging";
    editorMouseMove(session, host, 610, 210);
    editorLeftButtonUp(session, host, 610, 210);
    editorMouseMove(session, host, 620, 220); // hover only: no drag left
    EXPECT_EQ(count("drag"), 1);

    // Hidden: the tick still comes (to remember what it shows), but it invalidates nothing.
    probe.show = false;
    probe.dragging = true; // the timer repaints what changed
    log.clear();
    host.invalidatedRects.clear();
    editorTick(session, host);
    EXPECT_EQ(log, std::vector<std::string>({"tick repaint"}));
    EXPECT_TRUE(host.invalidatedRects.empty());
    probe.dragging = false;

    // The wheel comes before the knobs, with the Shift key; keys before the typed entry.
    probe.show = true;
    log.clear();
    host.shift = true;
    editorWheel(session, host, 600, 200, 1);
    EXPECT_EQ(log, std::vector<std::string>({"wheel shift"}));
    EXPECT_TRUE(editorKeyDown(session, host, winkey::kEscape));
    EXPECT_EQ(log.back(), "key " + std::to_string(winkey::kEscape));
}

TEST_F(ComponentTest, AnEditorWithoutPanelsPaintsAndTakesInput) {
    session.components.clear();
    host.offerBackdrop = true;
    paintEditor(host, session, nullptr, {0, 0, 0, 0});
    EXPECT_EQ(host.backdrop.creations, 0);
    EXPECT_FALSE(host.back.lines.empty());
    for (const float y : {24.0f, 150.0f, 600.0f}) {
        editorLeftButtonDown(session, host, 600, y);
        editorMouseMove(session, host, 610, y);
        editorLeftButtonUp(session, host, 610, y);
        editorDoubleClick(session, host, 600, y);
        editorRightButtonDown(session, host, 600, y);
        editorWheel(session, host, 600, y, 1);
    }
    EXPECT_FALSE(session.editor.presetBrowserOpen); // the preset display opens nothing
    for (int tick = 0; tick < 3; ++tick)
        editorTick(session, host);
    EXPECT_FALSE(editorKeyDown(session, host, winkey::kUp));
}
