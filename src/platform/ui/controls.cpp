/*
 * Thin wrappers over window handles and menu item ids, which they neither create nor destroy;
 * state is asked of the system at each call. A control's flags live in a window property, and an
 * auto-size label reads them to set its width again when its caption changes.
 */
#include "platform/ui/controls.h"

#include <windows.h>

#include "platform/ui/window_handles.h"
#include "platform/ui/form.h"
#include "platform/ui/window_text.h"

namespace platform {
namespace {

const wchar_t kFlagsProperty[] = L"BrevloFlags";

}  // namespace

std::wstring Control::Caption() const { return WindowText(window_); }

void Control::SetCaption(const std::wstring& caption) { SetWindowTextW(window_, caption.c_str()); }

bool Control::Visible() const { return (GetWindowLongPtrW(window_, GWL_STYLE) & WS_VISIBLE) != 0; }

void Control::SetVisible(bool visible) { ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE); }

bool Control::Enabled() const { return IsWindowEnabled(window_) != FALSE; }

void Control::SetEnabled(bool enabled) { EnableWindow(window_, enabled); }

void Control::Focus() { SetFocus(window_); }

void SetControlFlags(HWND control, unsigned flags) {
    // The bits are stored as the handle value itself, so there is nothing to allocate or free.
    SetPropW(control, kFlagsProperty, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(flags)));
}

unsigned ControlFlags(HWND control) {
    // A control without the property gives null, which reads as no flags.
    return static_cast<unsigned>(reinterpret_cast<UINT_PTR>(GetPropW(control, kFlagsProperty)));
}

void ForgetControlFlags(HWND control) { RemovePropW(control, kFlagsProperty); }

void FitLabelToCaption(HWND label) {
    if (!(ControlFlags(label) & kAutoSize)) return;
    const std::wstring text = WindowText(label);
    WindowDc dc(GetDC(label), DcReleaser{label});
    // Text is measured in the font selected into the DC, so the label's own goes in first; the old
    // one is put back before the DC is released.
    HGDIOBJ old = SelectObject(dc.get(), reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    RECT extent{0, 0, 0, 0};
    DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &extent, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc.get(), old);
    RECT now;
    GetWindowRect(label, &now);
    SetWindowPos(label, nullptr, 0, 0, extent.right, now.bottom - now.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Not virtual: called through a Control, the caption changes but the width does not.
void Label::SetCaption(const std::wstring& caption) {
    Control::SetCaption(caption);
    FitLabelToCaption(window_);
}

void Panel::SetVisible(bool visible) {
    if (visible) {
        SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        return;
    }
    // Focus must not stay on a hidden button: hand it to the next control of the form.
    HWND parent = GetParent(window_);
    // Asked before hiding, while the focus can still be found inside the panel.
    const bool hadFocus = IsChild(window_, GetFocus());
    ShowWindow(window_, SW_HIDE);
    if (hadFocus) SetFocus(GetNextDlgTabItem(parent, window_, FALSE));
}

bool MenuItem::Enabled() const {
    const UINT state = GetMenuState(GetMenu(form_), id_, MF_BYCOMMAND);
    // An item the menu does not have gives -1 and counts as disabled.
    return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

void MenuItem::SetEnabled(bool enabled) {
    EnableMenuItem(GetMenu(form_), id_, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

}  // namespace platform
