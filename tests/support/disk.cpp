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
    return static_cast<unsigned long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

void UndoRename(const std::wstring& to, const std::wstring& from) { MoveFileExW(to.c_str(), from.c_str(), 0); }

void DropFile(const std::wstring& path) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

void KeepFlushed(const std::wstring& path, unsigned long long flushed, bool garbage) {
    platform::FileHandle handle =
        platform::OwnFile(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!handle) return;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(flushed);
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
