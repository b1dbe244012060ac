/*
 * Finds the dots per inch of a window, trying the window's own value, then the screen's, then 96,
 * so the result is above zero.
 */
#include "platform/ui/dpi.h"

namespace platform {
namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);

GetDpiForWindowFn LoadGetDpiForWindow() {
    // Loaded by name: older Windows and some Wine versions lack it.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<GetDpiForWindowFn>(
                        reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")))
                  : nullptr;
}

}  // namespace

int SystemDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

int WindowDpi(HWND window) {
    // Looked up on the first call only; a null result is kept too, and later calls then use
    // SystemDpi.
    static const GetDpiForWindowFn getDpiForWindow = LoadGetDpiForWindow();
    const int dpi = getDpiForWindow && window ? static_cast<int>(getDpiForWindow(window)) : 0;
    return dpi > 0 ? dpi : SystemDpi();
}

}  // namespace platform
