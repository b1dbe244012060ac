// Drives the running utility from another process, through its windows only, as a user would.
//   drive answer-startup   answers the start-up message; prints the main window's left top width height
//   drive upgrade UPGRADE PROGRAM
//                          clicks the upgrade file, OK, the program file, OK; returns once the
//                          progress bar shows the copy part-way; prints the window's place again
//   drive close            closes the main window
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "platform/ui/form.h"
#include "tools/remote.h"
#include "window/resource_ids.h"

namespace {

DWORD ProgramProcess() {
    // The first window of the utility's class tells which process is the utility.
    HWND form = nullptr;
    for (int i = 0; i < 600 && !form; ++i, Sleep(100)) form = FindWindowW(platform::kFormClassName, nullptr);
    DWORD process = 0;
    if (form) GetWindowThreadProcessId(form, &process);
    return process;
}

void PrintPlace(HWND form) {
    RECT r;
    GetWindowRect(form, &r);
    std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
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
    PrintPlace(form);
    return 0;
}

bool Choose(HWND form, const std::wstring& file) {
    HWND files = GetDlgItem(form, ID_FILELIST1);
    const int index = remote::WaitForItem(files, file);
    if (index < 0) return false;
    remote::Click(files, index);
    return true;
}

void PressOk(HWND form) { remote::Press(GetDlgItem(GetDlgItem(form, ID_PIC_FILEOPEN), ID_CMD_OPENOK)); }

int Upgrade(const std::wstring& upgrade, const std::wstring& program) {
    HWND form = FindWindowW(platform::kFormClassName, nullptr);
    if (!form || !Choose(form, upgrade)) return 1;
    PressOk(form);
    if (!Choose(form, program)) return 1;
    PressOk(form);
    // Part-way: past a sixth and short of two thirds, so the picture shows a copy going on.
    HWND bar = GetDlgItem(form, ID_PRG_COPY);
    for (int i = 0; i < 1200; ++i, Sleep(25)) {
        DWORD_PTR position = 0;
        if (IsWindowVisible(bar) && SendMessageTimeoutW(bar, PBM_GETPOS, 0, 0, SMTO_NORMAL, 1000, &position) &&
            position > 160 && position < 660) {
            PrintPlace(form);
            return 0;
        }
    }
    std::fprintf(stderr, "the progress bar never showed the copy part-way\n");
    return 1;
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
    if (command == L"upgrade" && argc == 4) return Upgrade(argv[2], argv[3]);
    std::fprintf(stderr, "usage: drive answer-startup | upgrade UPGRADE PROGRAM | close\n");
    return 2;
}
