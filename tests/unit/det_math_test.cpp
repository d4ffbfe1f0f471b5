// The engine's own transcendentals against the C library over grids (largest error in ulp of
// the double result), their special values, and a scan of the engine's sources for calls of
// the library's transcendentals, which would make the DLL and the native build differ.
#include "dsp/det_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <regex>
#include <sstream>
#include <string>

namespace {

// Distance of a from b in units of the last place of b.
double ulpError(double a, double b) {
    if (a == b) return 0.0;
    const double ulp = std::nextafter(std::fabs(b), std::numeric_limits<double>::infinity()) - std::fabs(b);
    return std::fabs(a - b) / ulp;
}

struct Grid {
    const char* name;
    std::function<double(double)> ours, library;
    double from, to;
    double maxUlp;
};

TEST(DetMath, MatchesTheLibraryOverGrids) {
    using namespace zephyl;
    const Grid grids[] = {
        {"exp", [](double x) { return det::exp(x); }, [](double x) { return std::exp(x); }, -700.0, 700.0, 1.5},
        {"exp small", [](double x) { return det::exp(x); }, [](double x) { return std::exp(x); }, -1.0, 1.0, 1.5},
        {"exp2", [](double x) { return det::exp2(x); }, [](double x) { return std::exp2(x); }, -60.0, 60.0, 1.5},
        {"log", [](double x) { return det::log(x); }, [](double x) { return std::log(x); }, 1e-300, 1e300, 1.5},
        {"log near 1", [](double x) { return det::log(x); }, [](double x) { return std::log(x); }, 0.5, 2.0, 1.5},
        {"sin", [](double x) { return det::sin(x); }, [](double x) { return std::sin(x); }, -100.0, 100.0, 1.5},
        {"cos", [](double x) { return det::cos(x); }, [](double x) { return std::cos(x); }, -100.0, 100.0, 1.5},
        {"tan", [](double x) { return det::tan(x); }, [](double x) { return std::tan(x); }, -1.5707, 1.5707, 3.5},
        {"pow 10", [](double x) { return det::pow(10.0, x); }, [](double x) { return std::pow(10.0, x); }, -3.0, 3.0, 1.5},
        {"pow 1000", [](double x) { return det::pow(1000.0, x); }, [](double x) { return std::pow(1000.0, x); }, 0.0, 1.0, 12.0},
    };
    std::printf("| function | range | max error (ulp) |\n|---|---|---|\n");
    for (const Grid& g : grids) {
        constexpr int kPoints = 200001;
        double worst = 0.0, at = 0.0;
        const bool geometric = g.from > 0.0 && g.to / g.from > 1e6;
        for (int i = 0; i < kPoints; ++i) {
            const double t = static_cast<double>(i) / (kPoints - 1);
            const double x = geometric ? std::exp(std::log(g.from) + t * (std::log(g.to) - std::log(g.from)))
                                        : g.from + (g.to - g.from) * t;
            const double library = g.library(x);
            if (library == 0.0 || !std::isfinite(library) || std::fabs(library) < 1e-300) continue;
            // Near a zero of sin, cos or tan the library's result is itself only good to its
            // argument's reduction; compare where the value is not tiny.
            if (std::fabs(library) < 1e-6 && std::string(g.name).rfind("log", 0) != 0) continue;
            const double e = ulpError(g.ours(x), library);
            if (e > worst) {
                worst = e;
                at = x;
            }
        }
        std::printf("| %s | %g .. %g | %.2f (at %.17g) |\n", g.name, g.from, g.to, worst, at);
        EXPECT_LE(worst, g.maxUlp) << g.name << " at " << at;
    }
}

TEST(DetMath, SpecialValues) {
    using namespace zephyl;
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(det::exp(0.0), 1.0);
    EXPECT_EQ(det::exp(inf), inf);
    EXPECT_EQ(det::exp(-inf), 0.0);
    EXPECT_EQ(det::exp(1000.0), inf);
    EXPECT_TRUE(std::isnan(det::exp(nan)));
    EXPECT_NEAR(det::exp(-744.0) / std::exp(-744.0), 1.0, 1e-3); // subnormal result
    EXPECT_EQ(det::log(1.0), 0.0);
    EXPECT_EQ(det::log(0.0), -inf);
    EXPECT_EQ(det::log(inf), inf);
    EXPECT_TRUE(std::isnan(det::log(-1.0)));
    EXPECT_NEAR(det::log(4.9406564584124654e-324), std::log(4.9406564584124654e-324), 1e-12);
    EXPECT_EQ(det::sin(0.0), 0.0);
    EXPECT_EQ(det::cos(0.0), 1.0);
    EXPECT_EQ(det::tan(0.0), 0.0);
    EXPECT_TRUE(std::isnan(det::sin(inf)) && std::isnan(det::cos(-inf)) && std::isnan(det::tan(nan)));
    EXPECT_EQ(det::exp2(10.0), 1024.0);
    EXPECT_EQ(det::exp2(-1074.0), 4.9406564584124654e-324);
    EXPECT_EQ(det::pow(10.0, 0.0), 1.0);
    EXPECT_EQ(det::pow(0.0, 2.0), 0.0);
    // The float forms round the double result.
    EXPECT_EQ(det::tan(0.3f), static_cast<float>(det::tan(static_cast<double>(0.3f))));
    EXPECT_NEAR(det::exp(-1.0f / 220.5f), std::exp(-1.0f / 220.5f), 1e-7f);
}

// No call of a C-runtime transcendental in the engine's sources: they are the ones whose last
// bits differ between the Windows DLL's runtime and the native one.
TEST(DetMath, TheEngineCallsNoLibraryTranscendental) {
    const std::filesystem::path dsp = std::filesystem::path(ZEPHYL_SOURCE_DIR) / "src" / "dsp";
    ASSERT_TRUE(std::filesystem::is_directory(dsp)) << dsp;
    const std::regex call(
        R"((^|[^A-Za-z0-9_.>])(std::|::)?(a?(sin|cos|tan)h?|atan2|exp|exp2|expm1|exp10|log|log2|log10|log1p|pow|cbrt|hypot|erf|erfc|tgamma|lgamma)[fl]?\s*\()");
    const std::regex comment(R"(//.*$)");
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dsp)) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        if (entry.path().filename() == "det_math.h") continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            const std::string code = std::regex_replace(line, comment, "");
            for (std::sregex_iterator m(code.begin(), code.end(), call), end; m != end; ++m) {
                // A det:: call is ours.
                const std::string before = code.substr(0, static_cast<size_t>(m->position(0) + m->length(1)));
                const bool ours = before.size() >= 5 && before.compare(before.size() - 5, 5, "det::") == 0;
                EXPECT_TRUE(ours) << entry.path().string() << ":" << number << ": " << line;
            }
        }
    }
    EXPECT_GT(files, 20);
}

} // namespace
