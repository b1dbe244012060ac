// For comparison only: a bare Win32 program that does what the utility's start-up must do for
// the user to see it, and nothing more: the same start-up message box, then a window of the same
// size with the same menu and the same controls (classes, styles, places, captions, fonts, the
// hidden ones hidden), in the visual style of the same manifest. Nothing is listed or read.
#include <windows.h>
#include <commctrl.h>

#include "bare.h"

namespace {

// The values index fonts in wWinMain, so their order must match the tenths and weights arrays
// there.
enum Font { kRegular, kBold, kLarge };

// One row of the table that wWinMain turns into a child window. Places count from the parent's
// client area, so rows with inPanel set are measured from the panel's corner, not the window's.
struct Control {
    const wchar_t* className;
    const wchar_t* caption;
    DWORD style;
    DWORD exStyle;
    int left, top, width, height;  // twips
    Font font;
    bool inPanel;
    bool shown;  // at start
};

// LBS_NOINTEGRALHEIGHT keeps the exact height from the table; without it a list shrinks to a whole
// number of items.
const DWORD kList = WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
const DWORD kLabel = SS_NOPREFIX | SS_LEFTNOWORDWRAP;
const DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;

// Order matters: the row with WS_EX_CONTROLPARENT is the panel and must come before the inPanel
// rows, which take its handle as their parent. Those rows are marked shown but stay unseen while
// the panel itself is hidden. The combo box's height includes its dropped-down list, hence the 315
// * 8.
const Control kControls[] = {
    {WC_STATICW, L"To Upgrade: Browse to and Select the Upgrade File. Click Apply Upgrade to Complete.",
     SS_NOPREFIX | SS_CENTER, 0, 120, 120, 5955, 495, kBold, false, true},
    {WC_STATICW, L"Drive:", kLabel, 0, 180, 720, 525, 195, kBold, false, true},
    {WC_COMBOBOXW, L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 180, 1020, 2235, 315 * 8, kRegular, false, true},
    {WC_STATICW, L"Folder:", kLabel, 0, 180, 1500, 600, 195, kBold, false, true},
    {WC_LISTBOXW, L"", kList, WS_EX_CLIENTEDGE, 180, 1800, 2715, 2790, kRegular, false, true},
    {WC_STATICW, L"Files", kLabel, 0, 3120, 1500, 405, 195, kBold, false, true},
    {WC_LISTBOXW, L"", kList, WS_EX_CLIENTEDGE, 3060, 1800, 3015, 2820, kRegular, false, true},
    {WC_STATICW, L"File #1 =", kLabel, 0, 180, 4740, 5835, 255, kRegular, false, false},
    {WC_STATICW, L"File #2 =", kLabel, 0, 180, 5100, 5835, 255, kRegular, false, false},
    {WC_BUTTONW, L"Cancel/Exit", kButton, 0, 3840, 5460, 2235, 315, kRegular, false, true},
    {PROGRESS_CLASSW, L"", 0, 0, 180, 5475, 3540, 285, kRegular, false, false},
    {WC_STATICW, L"", WS_CLIPCHILDREN, WS_EX_CONTROLPARENT | WS_EX_CLIENTEDGE, 1140, 1620, 4035, 1395, kRegular, false, false},
    {WC_STATICW, L"Selected File = ...", kLabel, 0, 120, 60, 1515, 240, kLarge, true, true},
    {WC_STATICW, L"lblFileName", kLabel, 0, 120, 360, 1095, 240, kLarge, true, true},
    {WC_BUTTONW, L"OK", kButton, 0, 120, 780, 855, 315, kRegular, true, true},
    {WC_BUTTONW, L"Cancel", kButton, 0, 1080, 780, 1155, 315, kRegular, true, true},
    {WC_BUTTONW, L"Return to List", kButton, 0, 2340, 780, 1515, 315, kRegular, true, true},
};

// With MF_POPUP the third argument is a submenu handle instead of a command id. The bar then owns
// both popups, and the window given the bar destroys them all with itself.
HMENU MakeMenu() {
    HMENU options = CreatePopupMenu();
    AppendMenuW(options, MF_STRING | MF_GRAYED, 1, L"Upgrade to Newer Version");
    AppendMenuW(options, MF_STRING, 2, L"Downgrade to Previous Version");
    AppendMenuW(options, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(options, MF_STRING, 3, L"Create Shorcut for Brevlo Upgrade Manager");
    HMENU help = CreatePopupMenu();
    AppendMenuW(help, MF_STRING, 4, L"Contents");
    AppendMenuW(help, MF_STRING, 5, L"File Version");
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(options), L"&Options");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), L"&Help");
    return bar;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    // Registers the progress bar class, without which that row's CreateWindowExW would fail.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    // Blocks until the user answers, so the window is created only afterwards.
    MessageBoxW(nullptr,
                L"Please be sure that program that you're upgrading or downgrading has\r\nbeen shut down before you "
                L"continue with the upgrade/downgrade process.",
                L"Brevlo Upgrade Manager", MB_OK);

    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // A twip is 1/1440 inch: at 96 dpi, 5955 twips become 397 pixels.
    const auto pixels = [&](int twips) { return MulDiv(twips, dpi, 1440); };
    HFONT fonts[3];
    // Sizes are in tenths of a point, 720 to the inch: at 96 dpi, 83 gives 11 pixels and 98 gives
    // 13. The negated height asks for character height, not cell height.
    const int tenths[] = {83, 83, 98}, weights[] = {FW_NORMAL, FW_BOLD, FW_NORMAL};
    for (int i = 0; i < 3; ++i)
        fonts[i] = CreateFontW(-MulDiv(tenths[i], dpi, 720), 0, 0, 0, weights[i], FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                               L"Microsoft Sans Serif");

    HWND window = bare::OpenWindow(instance, L"BrevloBareControls", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                                   WS_EX_CONTROLPARENT, MakeMenu());
    HWND panel = nullptr;
    for (const Control& c : kControls) {
        HWND child = CreateWindowExW(c.exStyle, c.className, c.caption,
                                     WS_CHILD | WS_CLIPSIBLINGS | (c.shown ? WS_VISIBLE : 0) | c.style, pixels(c.left),
                                     pixels(c.top), pixels(c.width), pixels(c.height), c.inPanel ? panel : window,
                                     nullptr, instance, nullptr);
        // Later inPanel rows are created inside this child.
        if (c.exStyle & WS_EX_CONTROLPARENT) panel = child;
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fonts[c.font]), FALSE);
    }
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Replaces the fixed size from OpenWindow with one scaled to the screen: 416 by 391 at 96 dpi,
    // 520 by 489 at 120.
    const int width = pixels(6240), height = pixels(5865);
    // Centres the window in the work area, which leaves out the taskbar.
    SetWindowPos(window, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height, SWP_NOZORDER);
    ShowWindow(window, show);
    // Paints at once instead of waiting for the message loop to reach WM_PAINT.
    UpdateWindow(window);
    return bare::RunMessages();
}
