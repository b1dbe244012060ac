// Drives the running utility from another process, through its windows only, as a user would.
//   drive answer-startup   answers the start-up message; prints the main window's left top width height
//   drive close            closes the main window
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

const wchar_t kFormClass[] = L"BrevloUpgradeForm";

// Polls until found or about 60 s have passed: a first start of Wine can be slow.
template <class Find>
HWND WaitFor(Find find) {
    for (int i = 0; i < 600; ++i) {
        if (HWND found = find()) return found;
        Sleep(100);
    }
    return nullptr;
}

HWND FindMessageBox() {
    return FindWindowW(L"#32770", L"Brevlo Upgrade Manager");
}

int AnswerStartup() {
    HWND box = WaitFor(FindMessageBox);
    if (!box) {
        std::fprintf(stderr, "no start-up message appeared\n");
        return 1;
    }
    SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    HWND form = WaitFor([] {
        HWND window = FindWindowW(kFormClass, nullptr);
        return window && IsWindowVisible(window) ? window : nullptr;
    });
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
    HWND form = FindWindowW(kFormClass, nullptr);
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
