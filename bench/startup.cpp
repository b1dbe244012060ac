// From process start to the main window shown and idle, the start-up message answered at once,
// against a bare program with the same controls, start-up message and manifest; and the peak
// memory of the utility against a bare program that opens an empty window.
//   bench_startup UTILITY_EXE BARE_EXE BARE_CONTROLS_EXE
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "measure.h"
#include "platform/ui/form.h"
#include "tools/remote.h"

namespace {

struct Run {
    double seconds;
    double peakMegabytes;
};

Run StartOnce(const std::wstring& exe, const wchar_t* windowClass, bool answersMessage) {
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const double start = bench::Seconds();
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::fwprintf(stderr, L"cannot start %ls (error %lu)\n", exe.c_str(), GetLastError());
        std::exit(1);
    }
    HWND window = nullptr;
    for (int polls = 0; !window && polls < 200000; ++polls) {
        if (answersMessage)
            if (HWND box = remote::FindVisible(process.dwProcessId, L"#32770")) SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
        window = remote::FindVisible(process.dwProcessId, windowClass);
        if (!window) Sleep(1);
    }
    if (!window) {
        std::fwprintf(stderr, L"%ls showed no window\n", exe.c_str());
        TerminateProcess(process.hProcess, 1);
        std::exit(1);
    }
    WaitForInputIdle(process.hProcess, 10000);
    const double seconds = bench::Seconds() - start;
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory);
    PostMessageW(window, WM_CLOSE, 0, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return {seconds, memory.PeakWorkingSetSize / 1048576.0};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_startup UTILITY_EXE BARE_EXE BARE_CONTROLS_EXE\n");
        return 2;
    }
    std::vector<double> utilityPeaks, barePeaks;
    // Single start-up times spread by a tenth either way on a shared machine: many turns.
    const bench::Pair times = bench::Alternate(
        31, [&] { StartOnce(argv[3], L"BrevloBareControls", true); }, [] {},
        [&] { utilityPeaks.push_back(StartOnce(argv[1], platform::kFormClassName, true).peakMegabytes); }, true);
    utilityPeaks.erase(utilityPeaks.begin());  // the untimed first turn's
    for (int i = 0; i < 9; ++i) barePeaks.push_back(StartOnce(argv[2], L"BrevloBareWindow", false).peakMegabytes);
    const bool fast = bench::Report("start-up time", "s", times.utility, times.floor, 1.1);
    const bool small = bench::Report("start-up peak memory", "MiB", bench::MedianOf(utilityPeaks),
                                     bench::MedianOf(barePeaks), 1.3);
    return fast && small ? 0 : 1;
}
