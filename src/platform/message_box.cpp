#include "platform/message_box.h"

#include <windows.h>

#include "platform/application.h"

namespace platform {
namespace {

HWND g_owner = nullptr;

void ShowRealMessage(const std::wstring& text) {
    // The box takes the focus; the control that had it gets it back, where the next key is meant
    // to go, instead of the window itself, where keys do nothing.
    HWND focus = GetFocus();
    MessageBoxW(g_owner, text.c_str(), ApplicationTitle().c_str(), MB_OK | MB_APPLMODAL | MB_SETFOREGROUND);
    if (focus && IsWindow(focus) && IsWindowVisible(focus)) SetFocus(focus);
}

}  // namespace

Seam<void(const std::wstring&)>& MessageBoxSeam() {
    static Seam<void(const std::wstring&)> seam(ShowRealMessage);
    return seam;
}

void ShowMessage(const std::wstring& text) { MessageBoxSeam()(text); }

void SetMessageOwner(HWND__* owner) { g_owner = owner; }

void ReleaseMessageOwner(HWND__* window) {
    if (g_owner == window) g_owner = nullptr;
}

}  // namespace platform
