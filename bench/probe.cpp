// From another process, as a user's desktop sees it: probes the utility's window every 50 ms
// with WM_NULL while an upgrade runs, and watches its progress bar, until the window closes.
//   bench_probe MAIN_WINDOW PROGRESS_BAR   (window handles as decimal numbers)
// Prints the 99th percentile of the answers and the longest wait for the bar to rise.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "measure.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_probe MAIN_WINDOW PROGRESS_BAR\n");
        return 2;
    }
    const HWND window = reinterpret_cast<HWND>(static_cast<INT_PTR>(std::wcstoll(argv[1], nullptr, 10)));
    const HWND bar = reinterpret_cast<HWND>(static_cast<INT_PTR>(std::wcstoll(argv[2], nullptr, 10)));
    std::vector<double> answers;
    double shownAt = 0, lastRise = 0, longestWait = 0;
    LRESULT position = -1;
    for (double next = bench::Seconds(); IsWindow(window); next += 0.05) {
        const double start = bench::Seconds();
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result)) break;  // closed meanwhile
        answers.push_back(bench::Seconds() - start);
        // Until the bar is full: the renames after the copy do not move it.
        if (IsWindowVisible(bar) && position < 1000) {
            const double now = bench::Seconds();
            DWORD_PTR at = 0;
            SendMessageTimeoutW(bar, PBM_GETPOS, 0, 0, SMTO_NORMAL, 10000, &at);
            if (shownAt == 0) shownAt = lastRise = now;
            longestWait = std::max(longestWait, now - lastRise);
            if (static_cast<LRESULT>(at) > position) {
                lastRise = now;
                position = static_cast<LRESULT>(at);
            }
        }
        const double wait = next + 0.05 - bench::Seconds();
        if (wait > 0) Sleep(static_cast<DWORD>(wait * 1000));
    }
    if (answers.empty() || shownAt == 0) {
        std::fprintf(stderr, "window: %s\n", answers.empty() ? "never answered" : "the progress bar never showed");
        return 1;
    }
    std::sort(answers.begin(), answers.end());
    const double p99 = answers[std::min(answers.size() - 1, answers.size() * 99 / 100)] * 1000;
    std::printf("window during a 2 GiB upgrade: %zu probes, the 99th percentile answered in %.1f ms (target 100 ms)\n",
                answers.size(), p99);
    std::printf("window during a 2 GiB upgrade: the progress bar, shown for %.2f s, reached %ld and waited at most "
                "%.2f s to rise (target 0.50 s)\n", lastRise - shownAt, static_cast<long>(position), longestWait);
    std::fflush(stdout);
    return p99 <= 100 && longestWait <= 0.5 ? 0 : 1;
}
