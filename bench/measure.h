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

// Median of runs timed runs of measured; prepare runs untimed before each.
inline double Median(int runs, const std::function<void()>& prepare, const std::function<void()>& measured) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const double start = Seconds();
        measured();
        times.push_back(Seconds() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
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
