// Held while a job changes a program, so that a second instance of the utility working on the
// same program waits for the first instead of mixing its renames with them.
#pragma once

#include <memory>
#include <string>

namespace platform {

class ProgramLock {
public:
    // One lock per program file, whatever path leads to its folder (another drive letter, a
    // share, another letter case): named from the folder's identity and the program's name in
    // any letter case. Fails when the folder cannot be opened.
    ProgramLock(const std::wstring& folder, const std::wstring& programFile);
    ~ProgramLock();
    ProgramLock(ProgramLock&&) noexcept;
    ProgramLock& operator=(ProgramLock&&) = delete;

    // Waits up to milliseconds for another instance's job to end; false when it did not. The
    // thread that holds the lock may take it again.
    bool Acquire(unsigned long milliseconds);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
