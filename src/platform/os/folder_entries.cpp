/*
 * Walks a folder search one entry at a time. The system returns the first entry together with the
 * search handle, so the constructor keeps it as pending and Next hands it out before asking for
 * another. The handle also marks whether the walk is still going.
 */
#include "platform/os/folder_entries.h"

#include <windows.h>

#include "platform/os/failure.h"
#include "platform/os/file_changes.h"
#include "platform/os/handles.h"

namespace platform {

struct FolderEntries::State {
    std::wstring pattern;
    FindHandle handle;
    WIN32_FIND_DATAW found{};
    bool pending = false;  // found holds an entry not yet handed out
};

FolderEntries::FolderEntries(const std::wstring& pattern) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.pattern = pattern;
    FileReadSeam()(pattern);
    HANDLE handle = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &s.found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) ThrowError(error, L"List", pattern);
        return;
    }
    s.handle.reset(handle);
    s.pending = true;
}

FolderEntries::~FolderEntries() = default;

bool FolderEntries::Next(FolderEntry& entry) {
    State& s = *state_;
    // Without a handle nothing matched, or the walk has ended or failed; further calls return
    // false without asking the system.
    while (s.handle) {
        if (!s.pending && !FindNextFileW(s.handle.get(), &s.found)) {
            // Read before the reset, as closing the search may change the last error.
            const DWORD error = GetLastError();
            s.handle.reset();
            if (error == ERROR_NO_MORE_FILES) return false;
            ThrowError(error, L"List", s.pattern);
        }
        s.pending = false;
        const wchar_t* name = s.found.cFileName;
        if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
        entry.name = name;
        entry.attributes = s.found.dwFileAttributes;
        return true;
    }
    return false;
}

}  // namespace platform
