// For comparison only: a bare Win32 program that does what the utility's start-up must do for
// the user to see it: a start-up message box, then a window with the same kinds of standard
// controls, in the visual style the manifest asks for. Nothing is listed or read.
#include <windows.h>
#include <commctrl.h>

#include "bare.h"

namespace {

HWND Child(HWND parent, const wchar_t* windowClass, DWORD style, DWORD exStyle, int x, int y, int width, int height) {
    return CreateWindowExW(exStyle, windowClass, L"", WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    MessageBoxW(nullptr, L"Start-up message", L"Bare", MB_OK);

    HWND window = bare::OpenWindow(instance, L"BrevloBareControls");
    for (int i = 0; i < 5; ++i) Child(window, WC_STATICW, 0, 0, 10, 10 + 20 * i, 380, 16);
    Child(window, WC_COMBOBOXW, WS_VSCROLL | CBS_DROPDOWNLIST, 0, 10, 120, 140, 200);
    const DWORD list = WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_DISABLENOSCROLL;
    Child(window, WC_LISTBOXW, list, WS_EX_CLIENTEDGE, 10, 150, 180, 180);
    Child(window, WC_LISTBOXW, list, WS_EX_CLIENTEDGE, 200, 150, 190, 180);
    Child(window, WC_BUTTONW, 0, 0, 250, 340, 140, 20);
    ShowWindow(window, show);
    return bare::RunMessages();
}
