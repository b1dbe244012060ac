// What stands in a job's way as programs on Windows do: a process of the test's own that runs
// from the program file, or one that keeps a file open without sharing it.
#pragma once

#include <string>

#include "platform/os/handles.h"

namespace testing_support {

class OtherProcess {
public:
    // The program file becomes a small program that runs, holding nothing but its own image.
    static OtherProcess Running(const std::wstring& program);
    // A small program keeps file open for reading for seconds, sharing it as share says
    // (FILE_SHARE_* bits): for reading only, unless told.
    static OtherProcess Holding(const std::wstring& file, double seconds = 60, unsigned long share = 1);

    // Ends it, when it has not ended by itself.
    ~OtherProcess();
    OtherProcess(OtherProcess&&) = default;
    OtherProcess& operator=(OtherProcess&&) = delete;

private:
    OtherProcess(const std::wstring& program, const std::wstring& file, double seconds, unsigned long share);

    platform::WaitableHandle process_;
};

}  // namespace testing_support
