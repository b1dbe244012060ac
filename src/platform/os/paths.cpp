#include "platform/os/paths.h"

#include <windows.h>

#include "platform/os/failure.h"

namespace platform {

std::wstring Join(const std::wstring& folder, const std::wstring& name) { return WithTrailingSlash(folder) + name; }

std::wstring WithTrailingSlash(std::wstring folder) {
    if (folder.empty() || folder.back() != L'\\') folder += L'\\';
    return folder;
}

std::wstring WithoutTrailingSlash(std::wstring folder) {
    while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
    return folder;
}

std::wstring FullPath(const std::wstring& path) {
    std::wstring full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
    if (full.empty()) ThrowLastError(L"Full path", path);
    full.resize(GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    return WithoutTrailingSlash(full);
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring NameOf(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\') + 1); }

std::wstring RootOf(const std::wstring& path) {
    if (path.compare(0, 2, L"\\\\") != 0) return path.substr(0, 3);
    // \\server\share\: the fourth "\" ends it.
    size_t at = 1;
    for (int i = 0; i < 2 && at != std::wstring::npos; ++i) at = path.find(L'\\', at + 1);
    return at == std::wstring::npos ? WithTrailingSlash(path) : path.substr(0, at + 1);
}

bool PathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void RequireFolder(const std::wstring& path, const std::wstring& operation) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) ThrowLastError(operation, path);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) ThrowError(ERROR_DIRECTORY, operation, path);
}

}  // namespace platform
