/*
 * Loads a list box in one batch and reads its items back in list order, all through window
 * messages to the control.
 */
#include "platform/ui/list_box.h"

#include "platform/ui/window_text.h"

namespace platform {

void FillListBox(HWND list, const std::vector<std::wstring>& texts, int selected) {
    size_t characters = 0;
    // LB_INITSTORAGE wants bytes, terminators included: "ab" and "c" need (3 + 2) * 2 = 10.
    for (const std::wstring& text : texts) characters += (text.size() + 1) * sizeof(wchar_t);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    SendMessageW(list, LB_INITSTORAGE, texts.size(), characters);
    for (const std::wstring& text : texts) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(list, LB_SETCURSEL, selected, 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    // Turning redraw back on paints nothing by itself, so the new items need this to appear.
    InvalidateRect(list, nullptr, TRUE);
}

std::vector<std::wstring> ListBoxTexts(HWND list) {
    std::vector<std::wstring> texts;
    const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    texts.reserve(count);
    for (int i = 0; i < count; ++i) texts.push_back(ListBoxItemText(list, i));
    return texts;
}

}  // namespace platform
