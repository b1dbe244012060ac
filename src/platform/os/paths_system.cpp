// Paths as the system finds them.
#include <windows.h>

#include "platform/os/failure.h"
#include "platform/os/paths.h"

namespace platform {

std::wstring FullPath(const std::wstring& path) {
    // Asked with no buffer, the system answers the length with the ending null, or 0 on failure,
    // which leaves full empty.
    std::wstring full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
    if (full.empty()) ThrowLastError(L"Full path", path);
    // The second answer leaves the null out, so this resize cuts it off.
    full.resize(GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    return WithoutTrailingSlash(full);
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all its bits set, the directory bit too, so it must be ruled out
    // first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void RequireFolder(const std::wstring& path, const std::wstring& operation) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) ThrowLastError(operation, path);
    // The call succeeded here and left no error of its own to report, so one is named.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) ThrowError(ERROR_DIRECTORY, operation, path);
}

}  // namespace platform
