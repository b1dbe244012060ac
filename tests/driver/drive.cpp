// Drives the running utility from another process, through its windows only, as a user would.
//   drive answer-startup   answers the start-up message; prints the main window's left top width height
//   drive close            closes the main window
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/ui/form.h"
#include "tools/remote.h"

namespace {

DWORD ProgramProcess() {
    // The first window of the utility's class tells which process is the utility.
    HWND form = nullptr;
    for (int i = 0; i < 600 && !form; ++i, Sleep(100)) form = FindWindowW(platform::kFormClassName, nullptr);
    DWORD process = 0;
    if (form) GetWindowThreadProcessId(form, &process);
    return process;
}

int AnswerStartup() {
    const DWORD process = ProgramProcess();
    HWND box = process ? remote::WaitForMessageBox(process) : nullptr;
    if (!box) {
        std::fprintf(stderr, "no start-up message appeared\n");
        return 1;
    }
    remote::AnswerMessageBox(box);
    HWND form = remote::WaitForForm(process);
    if (!form) {
        std::fprintf(stderr, "the main window did not appear\n");
        return 1;
    }
    RECT r;
    GetWindowRect(form, &r);
    std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    return 0;
}

int Close() {
    HWND form = FindWindowW(platform::kFormClassName, nullptr);
    if (!form) return 1;
    PostMessageW(form, WM_CLOSE, 0, 0);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"answer-startup") return AnswerStartup();
    if (command == L"close") return Close();
    std::fprintf(stderr, "usage: drive answer-startup | close\n");
    return 2;
}
