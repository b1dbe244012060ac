/*
 * Lists folders and, while a ReadOnce object lives, keeps the listings in a map shared by all
 * callers. The scopes only count their depth; the map is emptied when the last one ends.
 */
#include "platform/ui/folder_reads.h"

#include <windows.h>

#include <map>

#include "platform/os/failure.h"
#include "platform/os/paths.h"

namespace platform {
namespace {

int g_depth = 0;
std::map<std::wstring, std::shared_ptr<const std::vector<FolderEntry>>> g_read;

std::wstring Key(const std::wstring& folder) {
    // "C:\Temp\" and "c:\temp" must give the same key, or one folder would be read twice.
    std::wstring key = WithoutTrailingSlash(folder);
    CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    return key;
}

}  // namespace

std::shared_ptr<const std::vector<FolderEntry>> ReadFolder(const std::wstring& folder, bool fresh) {
    const std::wstring key = Key(folder);
    if (g_depth > 0 && !fresh) {
        const auto found = g_read.find(key);
        if (found != g_read.end()) return found->second;
    }
    auto entries = std::make_shared<std::vector<FolderEntry>>();
    FolderEntries walk(Join(folder, L"*"));
    for (FolderEntry entry; walk.Next(entry);) entries->push_back(std::move(entry));
    // An empty folder lists nothing; a missing one is a failure.
    if (entries->empty()) RequireFolder(folder, L"List");
    // A fresh read replaces the kept listing; callers still holding the old one keep it alive
    // through their pointer.
    if (g_depth > 0) g_read[key] = entries;
    return entries;
}

ReadOnce::ReadOnce() { ++g_depth; }

ReadOnce::~ReadOnce() {
    if (--g_depth == 0) g_read.clear();
}

}  // namespace platform
