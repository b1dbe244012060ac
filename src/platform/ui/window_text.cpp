/*
 * Reads text of unknown length in two steps: the length first, then the text into a buffer made to
 * fit. ReadText holds the sizing and trimming, and each reader hands it the pair of calls for its
 * kind of window.
 */
#include "platform/ui/window_text.h"

#include <windows.h>

namespace platform {
namespace {

// Asks for the length, then for the text into a buffer of that size.
template <class Length, class Read>
std::wstring ReadText(Length length, Read read) {
    const LRESULT size = length();
    // Zero is an empty text and a negative size is LB_ERR or CB_ERR, as for an index out of range;
    // the caller gets an empty string for both.
    if (size <= 0) return {};
    // The length leaves out the terminator that the read writes: "abc" reports 3, needs 4, and is
    // cut back to 3 below.
    std::wstring text(static_cast<size_t>(size) + 1, L'\0');
    const LRESULT copied = read(text.data(), text.size());
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

}  // namespace

std::wstring WindowText(HWND window) {
    return ReadText([&] { return static_cast<LRESULT>(GetWindowTextLengthW(window)); },
                    [&](wchar_t* buffer, size_t size) {
                        return static_cast<LRESULT>(GetWindowTextW(window, buffer, static_cast<int>(size)));
                    });
}

std::wstring ListBoxItemText(HWND list, int index) {
    return ReadText([&] { return SendMessageW(list, LB_GETTEXTLEN, index, 0); },
                    [&](wchar_t* buffer, size_t) {
                        // LB_GETTEXT is told no buffer size, so only the length asked just before
                        // keeps it within bounds.
                        return SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(buffer));
                    });
}

std::wstring ComboBoxItemText(HWND combo, int index) {
    return ReadText([&] { return SendMessageW(combo, CB_GETLBTEXTLEN, index, 0); },
                    [&](wchar_t* buffer, size_t) {
                        return SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer));
                    });
}

}  // namespace platform
