/*
 * Wraps window handles and menu items in small objects that keep no state of their own: each
 * getter asks Windows and each setter tells it. Labels marked by MarkAutoSize carry the mark as a
 * window property, which FitLabelToCaption looks for before it measures the text and changes the
 * width. A label must therefore be marked before its caption is set, or that caption is not
 * fitted.
 */
#include "platform/controls.h"

#include <windows.h>

#include "platform/handles.h"

namespace platform {
namespace {

const wchar_t kAutoSizeProperty[] = L"BrevloAutoSize";

}  // namespace

std::wstring Control::Caption() const {
    // One more than the reported length, for the terminating zero; the resize then cuts to what
    // was really copied.
    std::wstring text(GetWindowTextLengthW(window_) + 1, L'\0');
    text.resize(GetWindowTextW(window_, text.data(), static_cast<int>(text.size())));
    return text;
}

void Control::SetCaption(const std::wstring& caption) { SetWindowTextW(window_, caption.c_str()); }

// The style bit is read because IsWindowVisible also answers false when a parent is hidden.
bool Control::Visible() const { return (GetWindowLongPtrW(window_, GWL_STYLE) & WS_VISIBLE) != 0; }

void Control::SetVisible(bool visible) { ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE); }

bool Control::Enabled() const { return IsWindowEnabled(window_) != FALSE; }

void Control::SetEnabled(bool enabled) { EnableWindow(window_, enabled); }

void Control::Focus() { SetFocus(window_); }

void FitLabelToCaption(HWND label) {
    if (!GetPropW(label, kAutoSizeProperty)) return;
    std::wstring text(GetWindowTextLengthW(label) + 1, L'\0');
    text.resize(GetWindowTextW(label, text.data(), static_cast<int>(text.size())));
    WindowDc dc(GetDC(label), DcReleaser{label});
    // A fresh DC holds the system font, so without the label's own font the measured width would
    // be wrong.
    HGDIOBJ old = SelectObject(dc.get(), reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    RECT extent{0, 0, 0, 0};
    // DT_CALCRECT only measures and draws nothing.
    DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &extent, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc.get(), old);
    RECT now;
    GetWindowRect(label, &now);
    // The width follows the text; height, position and stacking order stay.
    SetWindowPos(label, nullptr, 0, 0, extent.right, now.bottom - now.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MarkAutoSize(HWND label) { SetPropW(label, kAutoSizeProperty, reinterpret_cast<HANDLE>(1)); }

// Not virtual: a call through a Control reference sets the text without fitting the width.
void Label::SetCaption(const std::wstring& caption) {
    Control::SetCaption(caption);
    FitLabelToCaption(window_);
}

void Button::Click() { SendMessageW(window_, BM_CLICK, 0, 0); }

void Panel::SetVisible(bool visible) {
    if (visible) {
        SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        return;
    }
    // Focus must not stay on a hidden button: hand it to the next control of the form.
    HWND parent = GetParent(window_);
    // Asked before the hiding, which may itself move the focus away.
    const bool hadFocus = IsChild(window_, GetFocus());
    ShowWindow(window_, SW_HIDE);
    if (hadFocus) SetFocus(GetNextDlgTabItem(parent, window_, FALSE));
}

bool MenuItem::Enabled() const {
    const UINT state = GetMenuState(GetMenu(form_), id_, MF_BYCOMMAND);
    // A missing item answers -1 and counts as not enabled.
    return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

void MenuItem::SetEnabled(bool enabled) {
    EnableMenuItem(GetMenu(form_), id_, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

std::wstring MenuItem::Caption() const {
    wchar_t text[256];
    const int length = GetMenuStringW(GetMenu(form_), id_, text, 256, MF_BYCOMMAND);
    return std::wstring(text, length > 0 ? length : 0);
}

}  // namespace platform
