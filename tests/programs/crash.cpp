// Crashes natively, as the utility could, after setting up as its unattended run does.
#include <string>

#include "platform/os/console.h"
#include "platform/os/process.h"

int wmain() {
    const platform::ConsoleOutput console;
    platform::EndOnCrash([&](const std::wstring& line) { console.Out(line); }, 30);
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
