// Runs every case registered with BENCHMARK (those whose name contains the text given with
// --benchmark_filter=, if any) and prints one line per case: name, wall time per iteration,
// iterations and counters.
#include "benchmark/benchmark.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace benchmark {

namespace {
// A function-local static, because BENCHMARK registers from static initialisers in other source
// files, which may run before a namespace-scope vector here would be constructed.
std::vector<std::unique_ptr<Benchmark>>& registry() {
    static std::vector<std::unique_ptr<Benchmark>> cases;
    return cases;
}

constexpr double kMinSeconds = 0.5;

void runCase(const Benchmark& b, const std::string& name, std::vector<int64_t> args) {
    if (b.warmUpSeconds > 0.0) {
        // Each pass calls the whole case again, setup included, so the warm-up carries over caches
        // and predictors but not the case's own objects.
        for (int64_t n = 1;; n *= 2) {
            State warm(n, args);
            b.run(warm);
            if (warm.seconds() >= b.warmUpSeconds) break;
        }
    }
    for (int64_t n = 1;; n *= 2) {
        State state(n, args);
        b.run(state);
        const double seconds = state.seconds();
        // At 1 ms per iteration, 256 iterations (0.256 s) are too short and 512 (0.512 s) are
        // reported. The cap at 2^40 ends the doubling for a body that takes next to no time.
        if (seconds < kMinSeconds && n < (int64_t{1} << 40)) continue;
        std::printf("%-48s %12.0f ns %10lld", name.c_str(), 1e9 * seconds / static_cast<double>(n),
                    static_cast<long long>(n));
        for (const auto& [counter, c] : state.counters) {
            // For example, 5.46 s of audio rendered in 0.512 s gives about 10.7.
            const double value = c.flags == Counter::kIsRate ? c.value / seconds : c.value;
            std::printf(" %s=%.6g", counter.c_str(), value);
        }
        std::printf("\n");
        std::fflush(stdout);
        return;
    }
}
} // namespace

Benchmark* registerBenchmark(const char* name, Function function) {
    registry().push_back(std::make_unique<Benchmark>(name, function));
    // The registry owns the case; the pointer stays valid when the vector grows, since only the
    // unique_ptrs move.
    return registry().back().get();
}

} // namespace benchmark

int main(int argc, char** argv) {
    std::string filter;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0) filter = argv[i] + 19;
    std::printf("%-48s %15s %10s\n", "Benchmark", "Time", "Iterations");
    // An empty filter is found in every name, so without the option all cases run.
    for (const auto& b : benchmark::registry()) {
        if (b->args.empty()) {
            if (b->caseName.find(filter) != std::string::npos) benchmark::runCase(*b, b->caseName, {});
            continue;
        }
        for (const int64_t arg : b->args) {
            const std::string name =
                b->caseName + "/" + (b->argName.empty() ? "" : b->argName + ":") + std::to_string(arg);
            if (name.find(filter) != std::string::npos) benchmark::runCase(*b, name, {arg});
        }
    }
    return 0;
}
