// The console companion's one task. A window program returns at once to a prompt that starts it,
// which then cannot read its code; its companion, a console program of the same name, is waited
// for by cmd and PowerShell as every console program is.
#pragma once

#include <string>

namespace platform {

// Runs program, a file beside this one, with the words this process was given after its name,
// exactly as they were typed. With words it waits for the program, passes on every line it writes
// to its standard output and error, and answers its exit code; without, it answers 0 at once, as
// a window was opened. Throws Failure when the program cannot be started.
int RunBesideAndWait(const std::wstring& program);

}  // namespace platform
