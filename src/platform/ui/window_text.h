// Reading the text of a window or of a list's item, whatever its length.
#pragma once

#include <string>

struct HWND__;

namespace platform {

std::wstring WindowText(HWND__* window);
// An item of a list box, or of a combo box's list.
std::wstring ListBoxItemText(HWND__* list, int index);
std::wstring ComboBoxItemText(HWND__* combo, int index);

}  // namespace platform
