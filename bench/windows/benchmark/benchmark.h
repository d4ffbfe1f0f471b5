#pragma once
// The part of the benchmark library's interface that the engine benchmark uses, for the Windows
// cross build, where the library is not packaged: cases registered with BENCHMARK, the timed
// range-for loop of a State, rate counters, DoNotOptimize and ClobberMemory. Each case first runs
// untimed for its warm-up time, then with growing iteration counts until one run lasts at least
// half a second of wall-clock time on the steady clock; counters flagged kIsRate are divided by
// that time. Single-threaded, like the cases it serves.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace benchmark {

class Counter {
  public:
    enum Flags { kDefaults = 0, kIsRate = 1 };
    Counter(double v = 0.0, Flags f = kDefaults) : value(v), flags(f) {}
    double value;
    Flags flags;
};

class State {
  public:
    State(int64_t iterations, std::vector<int64_t> args) : total(iterations), arguments(std::move(args)) {}

    // The loop variable's type, marked so that an unread loop variable draws no warning.
    struct __attribute__((unused)) Value {};
    struct Iterator {
        State* state;
        int64_t left;
        bool operator!=(const Iterator&) {
            if (left > 0) return true;
            state->stop = std::chrono::steady_clock::now();
            return false;
        }
        void operator++() { --left; }
        Value operator*() const { return {}; }
    };
    Iterator begin() {
        start = std::chrono::steady_clock::now();
        return {this, total};
    }
    Iterator end() { return {this, 0}; }

    int64_t range(size_t i = 0) const { return i < arguments.size() ? arguments[i] : 0; }
    int64_t iterations() const { return total; }
    double seconds() const { return std::chrono::duration<double>(stop - start).count(); }

    std::map<std::string, Counter> counters;

  private:
    int64_t total;
    std::vector<int64_t> arguments;
    std::chrono::steady_clock::time_point start{}, stop{};
};

using Function = void (*)(State&);

class Benchmark {
  public:
    Benchmark(const char* name, Function function) : caseName(name), run(function) {}
    Benchmark* MinWarmUpTime(double seconds) {
        warmUpSeconds = seconds;
        return this;
    }
    Benchmark* DenseRange(int64_t first, int64_t last) {
        for (int64_t v = first; v <= last; ++v)
            args.push_back(v);
        return this;
    }
    Benchmark* ArgName(const char* name) {
        argName = name;
        return this;
    }

    std::string caseName, argName;
    Function run;
    double warmUpSeconds = 0.0;
    std::vector<int64_t> args;
};

Benchmark* registerBenchmark(const char* name, Function function);

template <class T> inline void DoNotOptimize(T const& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}
inline void ClobberMemory() {
    asm volatile("" : : : "memory");
}

} // namespace benchmark

#define BENCHMARK_JOIN2(a, b) a##b
#define BENCHMARK_JOIN(a, b) BENCHMARK_JOIN2(a, b)
#define BENCHMARK(function)                                                                                  \
    static ::benchmark::Benchmark* BENCHMARK_JOIN(benchmarkCase, __LINE__) [[maybe_unused]] =                \
        ::benchmark::registerBenchmark(#function, function)
