// What a user does, sent to the real controls as the system would send it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/ui/form.h"

namespace testing_support {

// A mouse click, or a double-click, on a list box item.
void ClickListItem(HWND list, int index);
void DoubleClickListItem(HWND list, int index);
// Opens a drop-down list and picks an item from it.
void ChooseComboItem(HWND combo, int index);
// A click on a menu item of the window's menu bar; fails the test when the item is grayed, as
// no user could choose it.
void ChooseMenu(HWND form, int id);
// A click on a button; fails the test when the button is hidden or disabled (Wine would press
// it all the same), so that a test never does what no user could.
void Press(const platform::Form& form, int id);
// A key pressed on the control that has the focus, handled as the message loop handles it.
void PressKey(platform::Form& form, UINT key);

// Index of the first item that reads text, indentation aside; -1 when none.
int IndexOf(const std::vector<std::wstring>& items, const std::wstring& text);

}  // namespace testing_support
