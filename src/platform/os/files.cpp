/*
 * Lists folders, describes single entries, reads files by offset, finds unused temporary names and
 * writes whole buffers. DirListing filters what a FolderEntries walk yields, so Next finds nothing
 * until First has set the pattern, the mask and the walk. A FileReader keeps handle, path and size
 * together, and each read carries its own offset. A missing entry is an ordinary answer to Lookup,
 * to a listing and to the search for a free name; elsewhere it is thrown as a failure.
 */
#include "platform/os/files.h"

#include <algorithm>
#include <cwchar>
#include <optional>
#include <vector>

#include "platform/os/failure.h"
#include "platform/os/file_changes.h"
#include "platform/os/folder_entries.h"
#include "platform/os/handles.h"
#include "platform/os/on_failure.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"

namespace platform {

struct DirListing::State {
    std::optional<FolderEntries> entries;
    std::wstring pattern;  // last component, matched against long names
    unsigned mask = 0;
};

DirListing::DirListing() : state_(std::make_unique<State>()) {}
DirListing::~DirListing() = default;

std::wstring DirListing::First(const std::wstring& path, unsigned mask) {
    std::wstring pattern = path;
    // "C:\Tools\" becomes "C:\Tools\*" and leaves "*" to match names against; "C:\Tools\*.zup"
    // leaves "*.zup". The colon counts as a separator too, for paths such as "C:*.zup".
    if (pattern.empty() || pattern.back() == L'\\') pattern += L'*';
    const size_t slash = pattern.find_last_of(L"\\:");
    state_->pattern = pattern.substr(slash == std::wstring::npos ? 0 : slash + 1);
    state_->mask = mask;
    // Replaces a walk still under way, so one DirListing can be used for several listings in turn.
    state_->entries.emplace(pattern);
    return Next();
}

std::wstring DirListing::Next() {
    State& s = *state_;
    if (!s.entries) return {};
    for (FolderEntry entry; s.entries->Next(entry);) {
        unsigned required = 0;
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) required |= kDirectory;
        if (entry.attributes & FILE_ATTRIBUTE_HIDDEN) required |= kHidden;
        if (entry.attributes & FILE_ATTRIBUTE_SYSTEM) required |= kSystem;
        // An entry passes only when the mask has every bit it requires. A hidden folder requires 2
        // + 16 = 18; with a mask of 16 the bit 2 is left over and it is skipped. The name is
        // matched again because the system's own search also accepts short names.
        if ((required & ~s.mask) == 0 && MatchesPattern(entry.name, s.pattern)) return entry.name;
    }
    return {};
}

unsigned GetAttributes(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) ThrowLastError(L"Read attributes", path);
    return attributes;
}

// FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder. Links are followed, so a link
// answers with the identity of its target.
FileIdentity IdentityOf(const std::wstring& path) {
    // No access asked: the identity of a file held open by others, or of a folder, can be read.
    FileHandle file = OwnFile(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) ThrowLastError(L"Open", path);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.get(), &information)) ThrowLastError(L"Identify", path);
    // The high half is widened before the shift, which would not fit in 32 bits: high 1 and low 5
    // give 4294967301.
    return {information.dwVolumeSerialNumber,
            static_cast<unsigned long long>(information.nFileIndexHigh) << 32 | information.nFileIndexLow};
}

std::optional<FolderEntry> Lookup(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/:");
    const std::wstring name = path.substr(slash == std::wstring::npos ? 0 : slash + 1);
    // A path ending in a separator has an empty last part and so names no entry. A wildcard would
    // make the search return whichever match came first.
    if (name.empty() || name.find_first_of(L"*?") != std::wstring::npos) return std::nullopt;
    WIN32_FIND_DATAW found{};
    const HANDLE find = FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
        // Other errors, such as access denied, must not pass for an entry that is not there.
        ThrowError(error, L"Look up", path);
    }
    FindClose(find);
    return FolderEntry{found.cFileName, found.dwFileAttributes};
}

struct FileReader::State {
    std::wstring path;
    // The handle the reads go through, owned or not; owned holds the same handle only when the
    // reader is to close it.
    HANDLE file = nullptr;
    FileHandle owned;
    unsigned long long size = 0;
};

namespace {

// Without FILE_SHARE_WRITE the open fails while another program has the file open for writing, and
// keeps new writers out until the handle is closed.
HANDLE OpenToRead(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) ThrowLastError(L"Open", path);
    return file;
}

}  // namespace

FileReader::FileReader(const std::wstring& path) : FileReader(OpenToRead(path), path, true) {}

FileReader::FileReader(void* handle, std::wstring path, bool owned) : state_(std::make_unique<State>()) {
    state_->path = std::move(path);
    state_->file = handle;
    // Taken over before the size is read, so a throw below still closes the handle.
    if (owned) state_->owned.reset(handle);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(state_->file, &size)) ThrowLastError(L"Read the size of", state_->path);
    state_->size = static_cast<unsigned long long>(size.QuadPart);
}

FileReader::~FileReader() = default;
FileReader::FileReader(FileReader&&) noexcept = default;
FileReader& FileReader::operator=(FileReader&&) noexcept = default;

const std::wstring& FileReader::Path() const { return state_->path; }
void* FileReader::Handle() const { return state_->file; }
unsigned long long FileReader::Size() const { return state_->size; }

size_t FileReader::ReadAt(unsigned long long offset, void* buffer, size_t size) {
    // Called once for each ReadAt, however many system reads the loop needs.
    FileReadSeam()(state_->path);
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < size) {
        OVERLAPPED at{};
        // The offset travels in two 32-bit halves: 5 GiB is 1 in OffsetHigh and 1073741824 in
        // Offset.
        at.Offset = static_cast<DWORD>(offset + done);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        // At most 1 GiB at a time, as ReadFile takes a 32-bit count.
        const DWORD wanted = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
        DWORD read = 0;
        if (!ReadFile(state_->file, bytes + done, wanted, &read, &at)) {
            // A read that starts at or past the end fails with this error when an OVERLAPPED is
            // given; it ends the loop just as a read of zero bytes does.
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            ThrowLastError(L"Read", state_->path);
        }
        if (read == 0) break;
        done += read;
    }
    return done;
}

FileReader HoldForReading(const std::wstring& path) {
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) ThrowLastError(L"Open", path);
    return FileReader(file, path, true);
}

std::wstring FreeTemporaryName(const std::wstring& folder, const std::wstring& prefix) {
    // Shared by all calls in the process and raised with each name tried, so a name just handed
    // out is not offered again even if its file was never made.
    static unsigned serial = GetTickCount() ^ (GetCurrentProcessId() << 16);
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t digits[16];
        swprintf(digits, 16, L"%08x", serial++);
        const std::wstring name = prefix + digits + L".tmp";
        if (GetFileAttributesW((folder + name).c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        const DWORD error = GetLastError();
        // Only this error means the name is free. ERROR_PATH_NOT_FOUND, for one, means the folder
        // itself is missing, and trying other names would not help.
        if (error != ERROR_FILE_NOT_FOUND) ThrowError(error, L"Find a free name in", folder);
        return name;
    }
    ThrowError(ERROR_FILE_EXISTS, L"Find a free name in", folder);
}

void WriteAll(void* file, const void* data, size_t size, const std::wstring& operation, const std::wstring& path,
              const std::wstring& target) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Writes go on from the file's current position; 2.5 GiB takes at least three rounds, and a
    // size of 0 writes nothing and succeeds.
    while (size > 0) {
        DWORD written = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
        if (!WriteFile(file, bytes, wanted, &written, nullptr)) ThrowLastError(operation, path, target);
        // A write that succeeds and takes nothing leaves no reason of its own.
        if (written == 0) ThrowError(ERROR_DISK_FULL, operation, path, target);
        bytes += written;
        size -= written;
    }
}

}  // namespace platform
