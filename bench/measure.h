// Timing for the benchmark programs: medians of repeated runs, and the line scripts/bench reads.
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

struct Pair {
    double floor;
    double utility;
};

// Medians of runs timed runs of the floor and of the utility, taken in turn so that a busy spell
// of a shared machine slows both alike; prepare runs untimed before each utility run. With
// warmUp, one turn goes first untimed: the very first run pays alone for cold caches (and, at
// start-up, for Wine's desktop process), which no later run of either side pays again.
inline Pair Alternate(int runs, const std::function<void()>& floor, const std::function<void()>& prepare,
                      const std::function<void()>& utility, bool warmUp = false) {
    if (warmUp) {
        floor();
        prepare();
        utility();
    }
    std::vector<double> floors, utilities;
    for (int i = 0; i < runs; ++i) {
        double start = Seconds();
        floor();
        floors.push_back(Seconds() - start);
        prepare();
        start = Seconds();
        utility();
        utilities.push_back(Seconds() - start);
    }
    return {MedianOf(floors), MedianOf(utilities)};
}

// Prints the figures and the ratio line; true when the ratio meets its target.
inline bool Report(const char* name, const char* unit, double utility, double floor, double target) {
    const double ratio = utility / floor;
    std::printf("%s: utility %.3f %s, floor %.3f %s\n", name, utility, unit, floor, unit);
    std::printf("%s: ratio %.2f (target %.2f)\n", name, ratio, target);
    std::fflush(stdout);
    return ratio <= target;
}

inline std::wstring Child(const std::wstring& folder, const std::wstring& name) { return folder + L"\\" + name; }

}  // namespace bench
