// The window and message loop of the bare programs the benchmark compares the utility with.
#pragma once

#include <windows.h>

namespace bare {

inline LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

// An empty top-level window of the utility's size, not shown yet.
inline HWND OpenWindow(HINSTANCE instance, const wchar_t* className, DWORD style = WS_OVERLAPPEDWINDOW,
                       DWORD exStyle = 0, HMENU menu = nullptr) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Proc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);
    return CreateWindowExW(exStyle, className, L"Bare", style, CW_USEDEFAULT, CW_USEDEFAULT, 416, 391, nullptr, menu,
                           instance, nullptr);
}

inline int RunMessages() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

}  // namespace bare
