// What every process of the utility sets up once: no "insert a disk" boxes, common controls;
// and COM, once something needs it.
#pragma once

namespace platform {

class ProcessSetup {
public:
    ProcessSetup();
    ~ProcessSetup();
    ProcessSetup(const ProcessSetup&) = delete;
    ProcessSetup& operator=(const ProcessSetup&) = delete;
};

// COM on this thread, from the first call until the process ends: only shortcuts and opening
// files need it, and setting it up at start costs every start time and memory.
void UseCom();

}  // namespace platform
