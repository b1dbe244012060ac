// Dots per inch of a window, and twips to pixels.
#pragma once

#include <windows.h>

namespace platform {

// GetDpiForWindow where the system has it (Windows 10 1607 and later); else the screen's.
int WindowDpi(HWND window);
int SystemDpi();
inline int TwipsToPixels(int twips, int dpi) { return MulDiv(twips, dpi, 1440); }

}  // namespace platform
