// The one way the utility talks to the user: a modal box with one OK button.
#pragma once

#include <string>

#include "platform/os/seam.h"

struct HWND__;

namespace platform {

// Caption is the application title; lines in text are separated by CR LF.
void ShowMessage(const std::wstring& text);

// Tests record messages here instead of showing them.
Seam<void(const std::wstring&)>& MessageBoxSeam();

// The same box with Yes and No; true for Yes.
bool AskYesNo(const std::wstring& question);
// Tests answer questions here.
Seam<bool(const std::wstring&)>& QuestionSeam();

// The window that owns every box once it is shown; null before that.
void SetMessageOwner(HWND__* owner);
// The window is going: boxes have no owner from now on, if it was theirs.
void ReleaseMessageOwner(HWND__* window);

}  // namespace platform
