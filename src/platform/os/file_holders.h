// Who holds a file open, as the system's Restart Manager tells: the programs a user can close.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct FileHolder {
    std::wstring name;        // as the Restart Manager names the program
    unsigned long process;    // its process id
};

// Nothing when no program holds it, or when the Restart Manager cannot tell (Wine's answers
// nothing at all).
std::vector<FileHolder> HoldersOf(const std::wstring& path);

}  // namespace platform
