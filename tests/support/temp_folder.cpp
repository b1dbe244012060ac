#include "support/temp_folder.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "platform/handles.h"
#include "platform/text.h"

namespace testing_support {
namespace {

void MakeFolders(const std::wstring& path) {
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(path.c_str(), nullptr);
}

}  // namespace

TempFolder::TempFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    static int serial = 0;
    path_ = std::wstring(temp) + L"brevlo-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++serial) + L"\\";
    RemoveTree(path_);
    MakeFolders(path_.substr(0, path_.size() - 1));
}

TempFolder::TempFolder(const std::wstring& exactPath)
    : path_(exactPath.back() == L'\\' ? exactPath : exactPath + L"\\") {
    RemoveTree(path_);
    MakeFolders(path_.substr(0, path_.size() - 1));
}

TempFolder::~TempFolder() { RemoveTree(path_); }

void TempFolder::Write(const std::wstring& name, const std::string& content) const {
    const std::wstring full = path_ + name;
    MakeFolders(full.substr(0, full.find_last_of(L'\\')));
    WriteContent(full, content);
}

void WriteContent(const std::wstring& path, const std::string& content) {
    platform::FileHandle file = platform::OwnFile(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw std::runtime_error("cannot write a test file");
    DWORD written = 0;
    WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
}

bool WriteCaseTwin(const std::wstring& path, const std::string& content) {
    // Without FILE_FLAG_POSIX_SEMANTICS the name is looked up letter case ignored and the file
    // already there would be overwritten. Windows honours it in case-sensitive folders.
    platform::FileHandle file = platform::OwnFile(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                              FILE_FLAG_POSIX_SEMANTICS, nullptr));
    if (file) {
        DWORD written = 0;
        WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        return true;
    }
    // Wine looks every name up letter case ignored; on Linux the twin is written from outside it.
    using UnixName = char* (*)(const wchar_t*);
    using Spawn = long (*)(char* const*, int);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    const auto spawn = reinterpret_cast<Spawn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp")));
    if (!unixName || !spawn) return false;
    const size_t slash = path.find_last_of(L'\\');
    char* folder = unixName(path.substr(0, slash).c_str());
    if (!folder) return false;
    std::string target = std::string(folder) + "/" + platform::ToUtf8(path.substr(slash + 1));
    HeapFree(GetProcessHeap(), 0, folder);
    std::string script = "set -C; printf %s \"$1\" > \"$2\"", shell = "/bin/sh", name = "sh";
    std::string text = content;
    char* const argv[] = {shell.data(), const_cast<char*>("-c"), script.data(), name.data(), text.data(),
                          target.data(), nullptr};
    return spawn(argv, 1) == 0 && Exists(path);
}

std::vector<std::wstring> ListNames(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    platform::FindHandle find = platform::OpenFind(folder + L"*", found);
    for (bool more = find != nullptr; more; more = FindNextFileW(find.get(), &found)) {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::wstring TempFolder::MakeFolder(const std::wstring& name) const {
    MakeFolders(path_ + name);
    return path_ + name + L"\\";
}

std::string ReadContent(const std::wstring& path) {
    platform::FileHandle file = platform::OwnFile(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return "<missing>";
    std::string content;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read) content.append(buffer, read);
    return content;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void SetAttributes(const std::wstring& path, unsigned attributes) { SetFileAttributesW(path.c_str(), attributes); }

void RemoveTree(const std::wstring& path) {
    std::wstring folder = path;
    if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    if (!Exists(folder)) return;
    WIN32_FIND_DATAW found;
    platform::FindHandle find = platform::OpenFind(folder + L"\\*", found);
    for (bool more = find != nullptr; more; more = FindNextFileW(find.get(), &found)) {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring child = folder + L"\\" + name;
        SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            RemoveTree(child);
        else
            DeleteFileW(child.c_str());
    }
    find.reset();
    RemoveDirectoryW(folder.c_str());
}

}  // namespace testing_support
