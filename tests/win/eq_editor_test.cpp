// The EQ editor in a real editor window under the test host: real mouse messages add and drag
// bands, the host's chunk then holds them, and the curve in a captured frame lies where the
// response of the bands' cookbook biquads puts it.

#include "editor_capture.h"
#include "editor_fixture.h"
#include "editor_png.h"
#include "host_window.h"
#include "test_host.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using namespace zephyl;
using namespace zephyl::testhost;

namespace {

// Sum of the channel differences from an RGB colour written 0xRRGGBB.
int colourDistance(Rgb c, uint32_t rgb) {
    return std::abs(c.r - static_cast<int>(rgb >> 16)) + std::abs(c.g - static_cast<int>((rgb >> 8) & 255)) +
           std::abs(c.b - static_cast<int>(rgb & 255));
}

struct Band {
    int type = 0;
    double freq = 1000, gain = 0, q = 1;
};

// The bands of a state chunk "ORVANEZEPHYL_V2:program:params:steps:count:bands:flags:".
std::vector<Band> chunkBands(const std::string& chunk) {
    std::vector<std::string> sections;
    std::stringstream in(chunk);
    for (std::string s; std::getline(in, s, ':');)
        sections.push_back(s);
    std::vector<Band> bands;
    if (sections.size() < 6) return bands;
    std::stringstream records(sections[5]);
    for (std::string r; std::getline(records, r, ';');) {
        Band b;
        char comma = 0;
        std::stringstream fields(r);
        fields >> b.type >> comma >> b.freq >> comma >> b.gain >> comma >> b.q;
        bands.push_back(b);
    }
    const int count = std::atoi(sections[4].c_str());
    if (count != static_cast<int>(bands.size())) bands.clear();
    return bands;
}

// The cookbook biquads (bell, shelves, pass filters, notch) evaluated at freqHz; the reference
// the drawn curve is held to, written from the formulas rather than taken from the plug-in.
double responseDb(const std::vector<Band>& bands, double freqHz, double fs) {
    double sum = 0;
    const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * freqHz / fs);
    for (const Band& b : bands) {
        const double A = std::pow(10.0, b.gain / 40), w = 2 * std::numbers::pi * b.freq / fs;
        const double c = std::cos(w), alpha = std::sin(w) / (2 * b.q), sa = 2 * std::sqrt(A) * alpha;
        double b0, b1, b2, a0, a1, a2;
        switch (b.type) {
        case 1:
            b0 = A * ((A + 1) - (A - 1) * c + sa), b1 = 2 * A * ((A - 1) - (A + 1) * c);
            b2 = A * ((A + 1) - (A - 1) * c - sa), a0 = (A + 1) + (A - 1) * c + sa;
            a1 = -2 * ((A - 1) + (A + 1) * c), a2 = (A + 1) + (A - 1) * c - sa;
            break;
        case 2:
            b0 = A * ((A + 1) + (A - 1) * c + sa), b1 = -2 * A * ((A - 1) + (A + 1) * c);
            b2 = A * ((A + 1) + (A - 1) * c - sa), a0 = (A + 1) - (A - 1) * c + sa;
            a1 = 2 * ((A - 1) - (A + 1) * c), a2 = (A + 1) - (A - 1) * c - sa;
            break;
        case 3:
            b0 = (1 + c) / 2, b1 = -(1 + c), b2 = b0, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
            break;
        case 4:
            b0 = (1 - c) / 2, b1 = 1 - c, b2 = b0, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
            break;
        case 5:
            b0 = 1, b1 = -2 * c, b2 = 1, a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
            break;
        default:
            b0 = 1 + alpha * A, b1 = -2 * c, b2 = 1 - alpha * A;
            a0 = 1 + alpha / A, a1 = -2 * c, a2 = 1 - alpha / A;
        }
        const std::complex<double> h = (b0 + b1 * z1 + b2 * z1 * z1) / (a0 + a1 * z1 + a2 * z1 * z1);
        sum += 20 * std::log10(std::abs(h));
    }
    return sum;
}

double xToFreq(int x) {
    return 20.0 * std::pow(1000.0, (x - 446) / 388.0);
}

class EqEditorWindowTest : public OpenEditorTest {
  protected:
    void doubleClick(int x, int y) {
        SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, at(x, y));
        SendMessageW(editor, WM_LBUTTONUP, 0, at(x, y));
        SendMessageW(editor, WM_LBUTTONDBLCLK, MK_LBUTTON, at(x, y));
        SendMessageW(editor, WM_LBUTTONUP, 0, at(x, y));
    }
    std::string chunk() {
        void* data = nullptr;
        const intptr_t size = slot->dispatch(vst2::kGetChunk, 0, 0, &data);
        return size > 0 && data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : "";
    }
    void savePng(const Frame& f, const char* name) {
        const std::string folder = artifactsDir();
        CreateDirectoryA(folder.c_str(), nullptr);
        writePng(folder + "\\" + name, f.pixels.data(), f.w, f.h);
    }
};

} // namespace

TEST_F(EqEditorWindowTest, DoubleClickAddsABandThatTheChunkHolds) {
    ASSERT_EQ(chunkBands(chunk()).size(), 4u);
    doubleClick(500, 148);
    const std::vector<Band> bands = chunkBands(chunk());
    ASSERT_EQ(bands.size(), 5u);
    EXPECT_EQ(bands[4].type, 0);
    EXPECT_NEAR(bands[4].freq, xToFreq(500), 0.1);
    EXPECT_NEAR(bands[4].gain, 9.0, 0.01);
    EXPECT_NEAR(bands[4].q, 1.2, 1e-3);

    // The new node is drawn where it was placed, as the selected cyan disc.
    Frame f = capture(editor);
    savePng(f, "eq_editor_added_band.png");
    EXPECT_LT(colourDistance(f.at(500, 148), 0xA2E0F8), 40);

    // A node on the plot's left edge is cut at the plot: its disc shows inside, nothing outside.
    doubleClick(447, 200);
    ASSERT_EQ(chunkBands(chunk()).size(), 6u);
    f = capture(editor);
    EXPECT_LT(colourDistance(f.at(450, 200), 0xA2E0F8), 40);
    for (int x = 436; x <= 444; ++x)
        EXPECT_GT(colourDistance(f.at(x, 200), 0xA2E0F8), 150) << x;
}

TEST_F(EqEditorWindowTest, DrawnCurveFollowsTheBandsResponse) {
    // Raise the bell at 3.2 kHz with a real drag, and add a low bell with a double click.
    const int bellX = static_cast<int>(std::lround(446 + 388 * std::log10(3200.0 / 20) / 3));
    SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, at(bellX, 178));
    SendMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, at(bellX, 130));
    SendMessageW(editor, WM_LBUTTONUP, 0, at(bellX, 130));
    doubleClick(470, 200);
    const std::vector<Band> bands = chunkBands(chunk());
    ASSERT_EQ(bands.size(), 5u);
    ASSERT_NEAR(bands[2].gain, 14.4, 0.05);

    const Frame f = capture(editor);
    savePng(f, "eq_editor_curve.png");
    // Columns clear of the nodes; in each the curve is the pixel nearest its bright pen colour.
    for (int x : {520, 600, 690, 760, 820}) {
        const double want =
            std::clamp(178.0 - responseDb(bands, xToFreq(x), 44100.0) / 18.0 * 60.0, 110.0, 251.0);
        int best = 0, bestDistance = 1 << 30;
        for (int y = 100; y < 256; ++y) {
            const int d = colourDistance(f.at(x, y), 0xA2E0F8);
            if (d < bestDistance) bestDistance = d, best = y;
        }
        EXPECT_LT(bestDistance, 60) << "no curve pixel in column " << x;
        EXPECT_NEAR(best + 0.5, want, 1.0) << "column " << x;
    }
}
