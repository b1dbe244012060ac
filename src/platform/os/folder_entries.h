// The one walk over a folder's entries that every listing of the utility is built on.
#pragma once

#include <memory>
#include <string>

namespace platform {

struct FolderEntry {
    std::wstring name;
    unsigned long attributes;  // FILE_ATTRIBUTE_* bits
};

// Walks the entries that match pattern ("C:\Tools\*", "C:\Tools\Tool X.exe"), "." and ".." left
// out. One error rule: nothing matching is an empty walk; a listing that cannot start, or that
// stops early for any reason but its end, fails naming the pattern, so that a cut-short listing
// never looks complete.
class FolderEntries {
public:
    explicit FolderEntries(const std::wstring& pattern);
    ~FolderEntries();
    FolderEntries(const FolderEntries&) = delete;
    FolderEntries& operator=(const FolderEntries&) = delete;

    // The next entry into entry; false when no more remain.
    bool Next(FolderEntry& entry);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
