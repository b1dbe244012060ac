/*
 * Drives another process's user interface by finding its windows, reading their text and sending
 * or posting messages to them. Input functions mostly post and return before the target has
 * reacted, so a caller follows them with one of the waiting functions to learn the outcome. Those
 * waits share one polling loop, and a timeout comes back as null, -1 or false.
 */
#include "tools/remote.h"

#include "platform/ui/form.h"
#include "platform/ui/list_box.h"
#include "platform/ui/window_text.h"

namespace remote {

bool WaitUntil(const std::function<bool()>& state) {
    // The state is tested before the first sleep, so one that already holds costs no delay; 600
    // sleeps of 100 ms give 60 seconds, plus the time the tests take.
    for (int i = 0; i < 600; ++i, Sleep(100))
        if (state()) return true;
    return false;
}

namespace {

template <class Find>
HWND Poll(Find find) {
    HWND found = nullptr;
    WaitUntil([&] { return (found = find()) != nullptr; });
    return found;
}

struct Search {
    DWORD processId;
    const wchar_t* className;
    HWND found;
};

BOOL CALLBACK Visit(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[64];
    if (owner == search->processId && IsWindowVisible(window) && GetClassNameW(window, name, 64) &&
        std::wstring(name) == search->className) {
        search->found = window;
        // FALSE ends the enumeration at the first match; the result travels back in the Search
        // struct.
        return FALSE;
    }
    return TRUE;
}

void Notify(HWND list, int index, WORD code) {
    // LB_SETCURSEL raises no notification itself, hence the WM_COMMAND below. Sending it first
    // means the handler already sees the new selection.
    SendMessageW(list, LB_SETCURSEL, index, 0);
    PostMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), code), reinterpret_cast<LPARAM>(list));
}

}  // namespace

HWND FindVisible(DWORD processId, const wchar_t* className) {
    Search search{processId, className, nullptr};
    EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForForm(DWORD processId) {
    return Poll([&] { return FindVisible(processId, platform::kFormClassName); });
}

HWND WaitForMessageBox(DWORD processId) {
    return Poll([&] { return FindVisible(processId, L"#32770"); });
}

std::wstring MessageText(HWND box) {
    // The text of a message box is its static control 0xFFFF.
    return platform::WindowText(GetDlgItem(box, 0xFFFF));
}

void Press(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

void AnswerMessageBox(HWND box) {
    Press(GetDlgItem(box, IDOK));
    // The test is inverted: a live window yields null, which keeps Poll going until the box is
    // destroyed.
    Poll([&] { return IsWindow(box) ? nullptr : box; });
}

std::vector<std::wstring> ListItems(HWND list) {
    return platform::ListBoxTexts(list);
}

int WaitForItem(HWND list, const std::wstring& text) {
    int index = -1;
    WaitUntil([&] {
        const auto items = ListItems(list);
        for (size_t at = 0; at < items.size() && index < 0; ++at) {
            // Only leading spaces are dropped: "  Open" matches "Open", but "Open " does not.
            // Blank items never match.
            const size_t first = items[at].find_first_not_of(L' ');
            if (first != std::wstring::npos && items[at].substr(first) == text) index = static_cast<int>(at);
        }
        return index >= 0;
    });
    return index;
}

void Click(HWND list, int index) { Notify(list, index, LBN_SELCHANGE); }

void DoubleClick(HWND list, int index) { Notify(list, index, LBN_DBLCLK); }

void ChooseMenu(HWND form, int id) { PostMessageW(form, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

HWND Focused(DWORD threadId) {
    GUITHREADINFO info{};
    // GetGUIThreadInfo fails unless cbSize is set beforehand.
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(threadId, &info) ? info.hwndFocus : nullptr;
}

bool WaitForFocus(DWORD threadId, int id) {
    return Poll([&] {
        HWND focus = Focused(threadId);
        return focus && GetDlgCtrlID(focus) == id ? focus : nullptr;
    }) != nullptr;
}

void PressKey(DWORD threadId, UINT key) {
    // Read once, so both messages reach the same control even if the key press moves the focus.
    HWND target = Focused(threadId);
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

}  // namespace remote
