/*
 * Sends the form and its controls the messages that a user's input would cause, so that their own
 * handlers run. SendMessageW returns once the handler has, so a test can check the effects on its
 * next line. An index is used as given: -1 from IndexOf names no item.
 */
#include "support/user.h"

#include <gtest/gtest.h>


namespace testing_support {
namespace {

LPARAM ItemCentre(HWND list, int index) {
    RECT item{};
    SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    return MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
}

}  // namespace

void ClickListItem(HWND list, int index) {
    // Scrolled into view first: the item's rectangle is in the list's client coordinates as now
    // scrolled, so an item out of view would give a point outside the list.
    SendMessageW(list, LB_SETTOPINDEX, index, 0);
    const LPARAM at = ItemCentre(list, index);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(list, WM_LBUTTONUP, 0, at);
}

void DoubleClickListItem(HWND list, int index) {
    ClickListItem(list, index);
    const LPARAM at = ItemCentre(list, index);
    SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageW(list, WM_LBUTTONUP, 0, at);
}

void ChooseComboItem(HWND combo, int index) {
    HWND parent = GetParent(combo);
    const WPARAM id = GetDlgCtrlID(combo);
    // CB_SETCURSEL notifies nobody, so the parent is told of the opening and of the choice by
    // hand.
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, CBN_DROPDOWN), reinterpret_cast<LPARAM>(combo));
    SendMessageW(combo, CB_SETCURSEL, index, 0);
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

void ChooseMenu(HWND form, int id) {
    const UINT state = GetMenuState(GetMenu(form), id, MF_BYCOMMAND);
    if (state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED))) {
        ADD_FAILURE() << "menu item " << id << " is grayed or missing: no user could choose it";
        return;
    }
    SendMessageW(form, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

void Press(const platform::Form& form, int id) {
    HWND window = form.Child(id);
    if (!IsWindowVisible(window) || !IsWindowEnabled(window)) {
        ADD_FAILURE() << "button " << id << " is hidden or disabled: no user could press it";
        return;
    }
    SendMessageW(window, BM_CLICK, 0, 0);
}

void PressKey(platform::Form& form, UINT key) {
    MSG message{GetFocus(), WM_KEYDOWN, key, 1, static_cast<DWORD>(GetMessageTime()), {}};
    form.Dispatch(message);
}

int IndexOf(const std::vector<std::wstring>& items, const std::wstring& text) {
    for (size_t i = 0; i < items.size(); ++i) {
        // With four spaces before Tools, first is 4 and the rest reads Tools; an item of spaces
        // alone gives npos and matches only itself.
        const size_t first = items[i].find_first_not_of(L' ');
        if (items[i] == text || (first != std::wstring::npos && items[i].substr(first) == text))
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace testing_support
