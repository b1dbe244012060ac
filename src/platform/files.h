// Files and folders, one platform call per operation. Every failure throws platform::Failure.
#pragma once

#include <functional>
#include <memory>
#include <cstddef>
#include <string>

namespace platform {

// Attribute bits as the listing masks and the attribute reads use them.
enum Attribute : unsigned {
    kReadOnly = 1,
    kHidden = 2,
    kSystem = 4,
    kDirectory = 16,
    kArchive = 32,
};

// Lists names matching a path that may end in a wildcard; a path ending in "\" lists the whole
// folder. Files that are neither hidden nor system always match; hidden and system files only
// with kHidden and kSystem in the mask, folders only with kDirectory. Names are matched by their
// long form, so 8.3 short names never let "*.zup" match "x.zupx".
class DirListing {
public:
    DirListing();
    ~DirListing();
    DirListing(const DirListing&) = delete;
    DirListing& operator=(const DirListing&) = delete;

    // The first matching name, or empty when none matches.
    std::wstring First(const std::wstring& path, unsigned mask);
    // The next matching name, or empty when no more remain.
    std::wstring Next();

private:
    struct State;
    std::unique_ptr<State> state_;
};

unsigned GetAttributes(const std::wstring& path);
// Clears read-only, hidden, system and archive.
void ResetAttributes(const std::wstring& path);
// Fails when the source is missing or the target exists.
void RenameFile(const std::wstring& from, const std::wstring& to);
// Writes the target, replacing it.
void CopyFileReplacing(const std::wstring& from, const std::wstring& to);
// Told how many bytes of how many are copied, now and then while a copy runs.
using CopyProgress = std::function<void(unsigned long long done, unsigned long long total)>;

// Writes the target, replacing it, and waits until the copy is on the disk.
void CopyFileFlushed(const std::wstring& from, const std::wstring& to, const CopyProgress& progress = {});
void DeleteOneFile(const std::wstring& path);

// Reads a file piece by piece: an upgrade file may be gigabytes. Fails when it cannot be opened
// or read.
class FileReader {
public:
    explicit FileReader(const std::wstring& path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    unsigned long long Size() const;
    // Reads up to size bytes at offset into buffer; fewer only at the end of the file.
    size_t ReadAt(unsigned long long offset, void* buffer, size_t size);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Names of the utility's own in a folder (ending in "\"): short, so that they fit beside any
// program name, and never one that something in the folder already has.
// Makes an empty file under such a name and answers the name.
std::wstring CreateTemporaryFile(const std::wstring& folder);
// Moves folder + name to such a name in the same folder and answers it.
std::wstring MoveToTemporaryName(const std::wstring& folder, const std::wstring& name);

}  // namespace platform
