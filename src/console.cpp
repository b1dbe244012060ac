// "Brevlo Upgrade Manager.com", the program's console companion: typed at a cmd or PowerShell
// prompt by the program's name, it is found before the window program (.com comes first in
// PATHEXT), runs it with the same words, and returns only with its result and its code.
#include <windows.h>

#include "command_line/command_line.h"
#include "platform/os/companion.h"
#include "platform/os/console.h"
#include "platform/os/failure.h"
#include "platform/os/system_library.h"
#include "version.h"

int wmain() {
    platform::LoadDllsFromTheSystemOnly();
    try {
        return platform::RunBesideAndWait(L"" BREVLO_EXE_NAME);
    } catch (const platform::Failure& failure) {
        platform::ConsoleOutput().Error(L"" BREVLO_EXE_NAME L" could not be started: " +
                                        platform::RunTimeErrorText(failure));
    } catch (...) {
        platform::ConsoleOutput().Error(L"" BREVLO_EXE_NAME L" could not be started.");
    }
    return command_line::kInternalError;
}
