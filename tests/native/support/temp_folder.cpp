// The tests' folders and files on the in-memory disk.
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "memory_disk.h"
#include "platform/os/files.h"
#include "platform/os/text.h"

namespace testing_support {

TempFolder::TempFolder() {
    static int serial = 0;
    path_ = L"C:\\users\\test\\Temp\\brevlo-" + std::to_wstring(++serial) + L"\\";
    memory_disk::RemoveTree(path_);
    memory_disk::MakeFolders(path_);
}

TempFolder::TempFolder(const std::wstring& exactPath) : path_(exactPath.back() == L'\\' ? exactPath : exactPath + L"\\") {
    memory_disk::RemoveTree(path_);
    memory_disk::MakeFolders(path_);
}

TempFolder::~TempFolder() { memory_disk::RemoveTree(path_); }

void TempFolder::Write(const std::wstring& name, const std::string& content) const { WriteContent(path_ + name, content); }

std::wstring TempFolder::MakeFolder(const std::wstring& name) const {
    memory_disk::MakeFolders(path_ + name);
    return path_ + name + L"\\";
}

void WriteContent(const std::wstring& path, const std::string& content) { memory_disk::WriteFile(path, content); }

void MakeFolders(const std::wstring& path) { memory_disk::MakeFolders(path); }

// The content of a file of the host.
std::string HostFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::wstring TestProgram(const std::wstring& name) {
    // Copied from the Windows build's folder onto this disk; empty where that build made none.
    const std::string content = HostFile(std::string(BREVLO_TEST_PROGRAMS) + "/" + platform::ToUtf8(name));
    if (content.empty()) return {};
    const std::wstring path = L"C:\\test-programs\\" + name;
    memory_disk::WriteFile(path, content);
    return path;
}

// The in-memory disk gives no file a short name.
std::wstring ShortNameOf(const std::wstring& name) {
    const TempFolder folder;
    folder.Write(name);
    const auto node = memory_disk::Find(folder / name);
    return node ? node->shortName : std::wstring();
}

std::string Program(const std::string& tag) {
    // A real Windows program of the Windows build's, read from the host.
    static const std::string program = [] {
        const std::string path = std::string(BREVLO_TEST_PROGRAMS) + "/tiny_1_2_0_0.exe";
        const std::string content = HostFile(path);
        if (content.compare(0, 2, "MZ") != 0) ADD_FAILURE() << "no program to copy at " << path;
        return content;
    }();
    return program + tag;
}

std::vector<std::wstring> ListNames(const std::wstring& folder) {
    std::vector<std::wstring> names;
    const auto node = memory_disk::Find(folder);
    if (!node) return names;
    std::lock_guard<std::recursive_mutex> lock(memory_disk::Lock());
    for (const auto& [key, entry] : node->entries) names.push_back(entry->name);
    std::sort(names.begin(), names.end());
    return names;
}

Files Contents(const TempFolder& folder) {
    Files files;
    for (const std::wstring& name : ListNames(folder.Path())) files[name] = ReadContent(folder / name);
    return files;
}

std::string ReadContent(const std::wstring& path) {
    const auto node = memory_disk::Find(path);
    if (!node || node->folder) return "<missing>";
    std::lock_guard<std::recursive_mutex> lock(memory_disk::Lock());
    return node->content;
}

bool Exists(const std::wstring& path) { return memory_disk::Find(path) != nullptr; }

void SetAttributes(const std::wstring& path, unsigned attributes) {
    if (const auto node = memory_disk::Find(path)) node->attributes = attributes;
}

unsigned AttributesOf(const std::wstring& path) {
    const auto node = memory_disk::Find(path);
    return node ? node->attributes : 0;
}

void RemoveTree(const std::wstring& path) { memory_disk::RemoveTree(path); }

void RemoveFile(const std::wstring& path) { memory_disk::RemoveTree(path); }

// No host lies beneath this disk.
std::optional<std::string> UnixName(const std::wstring&) { return std::nullopt; }
bool RunOnHost(const std::string&, std::vector<std::string>) { return false; }

}  // namespace testing_support

namespace testing_support {

// Here nothing needs the host: the folder itself refuses every change in it.
UnchangeableFolder::UnchangeableFolder(const std::wstring& folder) : host_(platform::ToUtf8(folder)) {
    if (const auto node = memory_disk::Find(folder)) made_ = node->noRights = true;
}

UnchangeableFolder::~UnchangeableFolder() {
    if (const auto node = memory_disk::Find(platform::FromUtf8(host_))) node->noRights = false;
}

}  // namespace testing_support

namespace testing_support {

// Names on this disk are compared without letter case, as Windows compares them.
std::wstring OtherSpelling(const std::wstring& folder) { return memory_disk::Upper(folder); }

}  // namespace testing_support
