// Opening a file as the shell opens it, for a window that owns what the shell shows.
#pragma once

#include <windows.h>

#include <string>

#include "platform/os/seam.h"

namespace platform {

// Asks the shell to perform operation ("open") on file, owned by owner, shown normally. Never
// asks the user anything; a failure (no such file, no program for it) throws.
void ShellLaunch(HWND owner, const std::wstring& operation, const std::wstring& file);
// Tests record launches here, so no editor opens.
Seam<void(HWND, const std::wstring&, const std::wstring&)>& ShellLaunchSeam();

}  // namespace platform
