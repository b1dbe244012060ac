// Held while a job changes a program, so that a second instance of the utility working on the
// same program waits for the first instead of mixing its renames with them.
#pragma once

#include <memory>
#include <string>

namespace platform {

// A short key for a program's full path, the same for the same file in any letter case.
std::wstring ProgramKey(const std::wstring& program);

class ProgramLock {
public:
    // program: the program's full path; the same program in any letter case is one lock.
    explicit ProgramLock(const std::wstring& program);
    ~ProgramLock();
    ProgramLock(const ProgramLock&) = delete;
    ProgramLock& operator=(const ProgramLock&) = delete;

    // Waits up to milliseconds for another instance's job to end; false when it did not.
    bool Acquire(unsigned long milliseconds);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
