/*
 * Reads, restores, cuts and renames files through direct Windows calls, so that these steps do not
 * pass the hooks the fault injectors replace. KeepFile and PutBack are a pair, one taking content
 * and attributes and the other writing both back. Most failures end a helper quietly, with
 * nothing, zero or no change.
 */
#include "support/disk.h"

#include <windows.h>

#include "platform/os/handles.h"

namespace testing_support {

std::wstring UpperCase(const std::wstring& path) {
    std::wstring upper = path;
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    return upper;
}

unsigned long long SizeOnDisk(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    // Widened before the shift, since moving a 32-bit value by 32 bits is undefined: high 1 and
    // low 5 give 4294967301.
    return static_cast<unsigned long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

std::optional<KeptFile> KeepFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    platform::FileHandle file = platform::OwnFile(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, 0, nullptr));
    if (!file) return std::nullopt;
    KeptFile kept{std::string(static_cast<size_t>(SizeOnDisk(path)), '\0'), attributes};
    DWORD read = 0;
    if (!kept.content.empty()) ReadFile(file.get(), kept.content.data(), static_cast<DWORD>(kept.content.size()), &read, nullptr);
    // Trims the buffer to the bytes that really arrived; after a failed read that is none.
    kept.content.resize(read);
    return kept;
}

void PutBack(const std::wstring& path, const KeptFile& kept) {
    // CREATE_ALWAYS is refused over a read-only, hidden or system file, so the attributes are
    // cleared first and the kept ones set at the end.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    platform::FileHandle file =
        platform::OwnFile(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) return;
    DWORD written = 0;
    WriteFile(file.get(), kept.content.data(), static_cast<DWORD>(kept.content.size()), &written, nullptr);
    file.reset();
    SetFileAttributesW(path.c_str(), kept.attributes);
}

// Without flags the move neither replaces an existing target nor copies to another volume; it
// returns false instead.
bool MoveOnDisk(const std::wstring& from, const std::wstring& to) { return MoveFileExW(from.c_str(), to.c_str(), 0); }

void UndoRename(const std::wstring& to, const std::wstring& from) { MoveOnDisk(to, from); }

void DropFile(const std::wstring& path) {
    // A read-only file cannot be deleted until this is cleared.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

void KeepFlushed(const std::wstring& path, unsigned long long flushed, bool garbage) {
    platform::FileHandle handle =
        platform::OwnFile(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!handle) return;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(flushed);
    // Both ways start from this position. Of 100 bytes with 60 flushed, the cut leaves 60, while
    // garbage overwrites the last 40 and keeps the size at 100.
    SetFilePointerEx(handle.get(), at, nullptr, FILE_BEGIN);
    if (!garbage) {
        SetEndOfFile(handle.get());
        return;
    }
    const unsigned long long size = SizeOnDisk(path);
    const std::string junk(static_cast<size_t>(size > flushed ? size - flushed : 0), '\xA5');
    DWORD written = 0;
    WriteFile(handle.get(), junk.data(), static_cast<DWORD>(junk.size()), &written, nullptr);
}

}  // namespace testing_support
