// Held while a job changes a program, so that a second instance of the utility working on the
// same program waits for the first instead of mixing its renames with them. The lock is a file of
// ours beside the program, held without sharing and removed when closed: only those who may
// change the program's folder can take it, and every path to the folder (another drive letter, a
// share, another letter case) meets the same file.
#pragma once

#include <memory>
#include <string>

#include "platform/os/held_folder.h"

namespace platform {

class ProgramLock {
public:
    // The lock lockName in folder (ending in "\"), which is opened and held with it, from the root
    // of its drive or share, each folder on the way inside the one before: the job's changes are
    // made through Folder(). Fails when the folder cannot be opened, with LinkFound when it or a
    // folder on its way is a link.
    ProgramLock(const std::wstring& folder, std::wstring lockName);

    // Waits up to milliseconds for another instance's job to end; false when it did not. Fails
    // when the lock cannot be made at all (a folder the user may not change).
    bool Acquire(unsigned long milliseconds);

    const HeldFolder& Folder() const { return folder_; }

private:
    HeldFolder folder_;
    std::wstring name_;
    HeldFile held_;
};

}  // namespace platform
