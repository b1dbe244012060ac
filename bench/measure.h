// Timing for the benchmark programs: medians of repeated runs taken in turns, with their spread,
// and the lines scripts/bench reads.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

inline double Seconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

inline double MedianOf(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// One side's timed runs: a case is judged on the median; the spread shows how far one run is
// from a verdict.
struct Runs {
    std::vector<double> times;
    double Median() const { return MedianOf(times); }
    double Low() const { return *std::min_element(times.begin(), times.end()); }
    double High() const { return *std::max_element(times.begin(), times.end()); }
};

// One side of a case: prepare runs untimed before each timed run.
struct Side {
    std::function<void()> run;
    std::function<void()> prepare = [] {};
};

// runs timed runs of each side, the sides taking turns so that a busy spell of a shared machine
// slows all alike. With warmUp, one turn goes first untimed: the very first run pays alone for
// cold caches (and, at start-up, for Wine's desktop process), which no later run pays again.
inline std::vector<Runs> Alternate(int runs, const std::vector<Side>& sides, bool warmUp = false) {
    if (warmUp)
        for (const Side& side : sides) {
            side.prepare();
            side.run();
        }
    std::vector<Runs> timed(sides.size());
    for (int i = 0; i < runs; ++i)
        for (size_t s = 0; s < sides.size(); ++s) {
            sides[s].prepare();
            const double start = Seconds();
            sides[s].run();
            timed[s].times.push_back(Seconds() - start);
        }
    return timed;
}

struct Pair {
    double floor;
    double utility;
};

// The floor and the utility in turns: their medians.
inline Pair Alternate(int runs, const std::function<void()>& floor, const std::function<void()>& prepare,
                      const std::function<void()>& utility, bool warmUp = false) {
    const std::vector<Runs> timed = Alternate(runs, {{floor}, {utility, prepare}}, warmUp);
    return {timed[0].Median(), timed[1].Median()};
}

// Prints the figures and the ratio line; true when the ratio meets its target.
inline bool Report(const char* name, const char* unit, double utility, double floor, double target) {
    const double ratio = utility / floor;
    std::printf("%s: utility %.3f %s, floor %.3f %s\n", name, utility, unit, floor, unit);
    std::printf("%s: ratio %.2f (target %.2f)\n", name, ratio, target);
    std::fflush(stdout);
    return ratio <= target;
}

// A side's median and spread, in seconds.
inline void PrintRuns(const std::string& name, const char* side, const Runs& runs) {
    std::printf("%s: %s median %.3f s (%zu runs, %.3f to %.3f)\n", name.c_str(), side, runs.Median(),
                runs.times.size(), runs.Low(), runs.High());
}

inline std::wstring Child(const std::wstring& folder, const std::wstring& name) { return folder + L"\\" + name; }

}  // namespace bench
