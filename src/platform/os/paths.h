// Paths, written one way everywhere.
//
// The convention: a folder string ends in "\" (a drive root is "C:\", with its one "\"); a full
// path is a folder string followed by a name. Folders that come from elsewhere (the shell, a
// list's Path) may lack the "\"; Join and WithTrailingSlash accept both.
#pragma once

#include <string>

namespace platform {

// folder + name, with one "\" between them.
std::wstring Join(const std::wstring& folder, const std::wstring& name);
std::wstring WithTrailingSlash(std::wstring folder);
// Trailing "\" removed, but a drive root keeps its own ("C:\").
std::wstring WithoutTrailingSlash(std::wstring folder);
// The absolute form of path, "." and ".." resolved, without a trailing "\" (a root keeps it).
std::wstring FullPath(const std::wstring& path);
bool IsFolder(const std::wstring& path);
// The name after a path's last "\", and the folder before it, its "\" kept.
std::wstring NameOf(const std::wstring& path);
std::wstring FolderOf(const std::wstring& path);
// The root a full path lies under: "C:\" for a drive's, "\\server\share\" for a share's.
std::wstring RootOf(const std::wstring& path);
// Whether a file or folder of that name is there.
bool PathExists(const std::wstring& path);
// Fails, naming operation and path, unless path exists and is a folder.
void RequireFolder(const std::wstring& path, const std::wstring& operation);

}  // namespace platform
