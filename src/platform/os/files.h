// Files and folders, one platform call per operation. Every failure throws platform::Failure.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <cstddef>
#include <string>

#include "platform/os/folder_entries.h"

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

// What the system knows a file or folder by, whatever path leads to it: its volume's serial
// number and its index on that volume.
struct FileIdentity {
    unsigned long volume = 0;
    unsigned long long index = 0;
    bool operator==(const FileIdentity& other) const { return volume == other.volume && index == other.index; }
};
FileIdentity IdentityOf(const std::wstring& path);

// The entry at path, its name spelled as the folder spells it (never an 8.3 short name);
// nothing when there is no such entry. A name with a wildcard names no entry.
std::optional<FolderEntry> Lookup(const std::wstring& path);

// Reads a file piece by piece: an upgrade file may be gigabytes. Fails when it cannot be opened
// or read.
class FileReader {
public:
    // Opened for reading, shared for reading and removal.
    explicit FileReader(const std::wstring& path);
    // Reads through a handle opened for reading elsewhere: closed with the reader when owned.
    FileReader(void* handle, std::wstring path, bool owned);
    ~FileReader();
    FileReader(FileReader&&) noexcept;
    FileReader& operator=(FileReader&&) noexcept;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    const std::wstring& Path() const;
    void* Handle() const;
    unsigned long long Size() const;
    // Reads up to size bytes at offset into buffer; fewer only at the end of the file.
    size_t ReadAt(unsigned long long offset, void* buffer, size_t size);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// path opened for reading and held: others may read it too, never write, rename or remove it
// while it is held.
FileReader HoldForReading(const std::wstring& path);

// A name for a file in folder (ending in "\"): prefix, eight hex digits and ".tmp", short so that
// it fits beside any name, and one that nothing in the folder has now. Each call answers another.
std::wstring FreeTemporaryName(const std::wstring& folder, const std::wstring& prefix);

// Writes all of size bytes to an open file, as many writes as it takes. A write that takes
// nothing is a full drive (ERROR_DISK_FULL); a failed one fails with the system's reason, naming
// operation, path and target.
void WriteAll(void* file, const void* data, size_t size, const std::wstring& operation, const std::wstring& path,
              const std::wstring& target = {});

}  // namespace platform
