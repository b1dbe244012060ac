// What every process of the utility sets up once: no "insert a disk" boxes, common controls, COM.
#pragma once

namespace platform {

class ProcessSetup {
public:
    ProcessSetup();
    ~ProcessSetup();
    ProcessSetup(const ProcessSetup&) = delete;
    ProcessSetup& operator=(const ProcessSetup&) = delete;

private:
    bool com_;
};

}  // namespace platform
