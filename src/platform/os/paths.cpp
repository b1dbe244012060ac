/*
 * Pure string work on paths, with no look at the disk: the last "\" is added or dropped, or the
 * path is cut at one. NameOf and FolderOf cut at the same place, so the folder followed by the
 * name gives the path back.
 */
#include "platform/os/paths.h"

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

// Without a "\", npos + 1 wraps to 0: the whole path is the name, and FolderOf gives an empty
// string.
std::wstring NameOf(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\') + 1); }

std::wstring RootOf(const std::wstring& path) {
    if (path.compare(0, 2, L"\\\\") != 0) return path.substr(0, 3);
    // \\server\share\: the fourth "\" ends it.
    size_t at = 1;
    // Starts at the second "\": in "\\s\v\x" it finds 3, then 5, and the root is the first 6
    // characters.
    for (int i = 0; i < 2 && at != std::wstring::npos; ++i) at = path.find(L'\\', at + 1);
    return at == std::wstring::npos ? WithTrailingSlash(path) : path.substr(0, at + 1);
}

}  // namespace platform
