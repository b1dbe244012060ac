#include "platform/message_box.h"

#include <windows.h>

#include "platform/application.h"

namespace platform {
namespace {

HWND g_owner = nullptr;

void ShowRealMessage(const std::wstring& text) {
    MessageBoxW(g_owner, text.c_str(), ApplicationTitle().c_str(), MB_OK | MB_APPLMODAL | MB_SETFOREGROUND);
}

}  // namespace

Seam<void(const std::wstring&)>& MessageBoxSeam() {
    static Seam<void(const std::wstring&)> seam(ShowRealMessage);
    return seam;
}

void ShowMessage(const std::wstring& text) { MessageBoxSeam()(text); }

void SetMessageOwner(HWND__* owner) { g_owner = owner; }

}  // namespace platform
