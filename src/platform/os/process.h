// What every process of the utility sets up once: no "insert a disk" boxes; and COM, once
// something needs it. The window toolkit sets up the common controls with its first form.
#pragma once

#include <functional>
#include <string>

namespace platform {

class ProcessSetup {
public:
    ProcessSetup();
    ~ProcessSetup();
    ProcessSetup(const ProcessSetup&) = delete;
    ProcessSetup& operator=(const ProcessSetup&) = delete;
};

// For a run no user watches: a native crash shows no box of the system's and starts no debugger;
// say gets the one line of result ("Internal error: ..."), and the process ends with code.
void EndOnCrash(std::function<void(const std::wstring& line)> say, int code);

// COM on this thread, from the first call until the process ends: only shortcuts and opening
// files need it, and setting it up at start costs every start time and memory.
void UseCom();

}  // namespace platform
