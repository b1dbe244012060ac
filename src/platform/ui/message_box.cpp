#include "platform/ui/message_box.h"

#include <windows.h>

#include "platform/os/application.h"

namespace platform {
namespace {

HWND g_owner = nullptr;

int ShowRealBox(const std::wstring& text, UINT buttons) {
    // The box takes the focus; the control that had it gets it back, where the next key is meant
    // to go, instead of the window itself, where keys do nothing.
    HWND focus = GetFocus();
    const int answer =
        MessageBoxW(g_owner, text.c_str(), ApplicationTitle().c_str(), buttons | MB_APPLMODAL | MB_SETFOREGROUND);
    if (focus && IsWindow(focus) && IsWindowVisible(focus)) SetFocus(focus);
    return answer;
}

void ShowRealMessage(const std::wstring& text) { ShowRealBox(text, MB_OK); }

bool AskReally(const std::wstring& question) { return ShowRealBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES; }

}  // namespace

Seam<void(const std::wstring&)>& MessageBoxSeam() {
    static Seam<void(const std::wstring&)> seam(ShowRealMessage);
    return seam;
}

void ShowMessage(const std::wstring& text) { MessageBoxSeam()(text); }

Seam<bool(const std::wstring&)>& QuestionSeam() {
    static Seam<bool(const std::wstring&)> seam(AskReally);
    return seam;
}

bool AskYesNo(const std::wstring& question) { return QuestionSeam()(question); }

void SetMessageOwner(HWND__* owner) { g_owner = owner; }

void ReleaseMessageOwner(HWND__* window) {
    if (g_owner == window) g_owner = nullptr;
}

}  // namespace platform
