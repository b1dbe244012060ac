// Filling and reading a standard list box, shared by the folder and file lists.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace platform {

// Replaces the items with redraw off, storage reserved up front; selects one, or none with -1.
void FillListBox(HWND list, const std::vector<std::wstring>& texts, int selected);
std::vector<std::wstring> ListBoxTexts(HWND list);

}  // namespace platform
