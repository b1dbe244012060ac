/*
 * Lists the names and attributes in a folder and, while at least one ReadOnce lives, remembers
 * each listing so that the same folder is not read again. ReadOnce objects nest through a counter,
 * and the end of the outermost forgets everything. Listings already handed out survive that, as
 * they are shared.
 */
#include "platform/folder_reads.h"

#include <map>

#include "platform/failure.h"
#include "platform/handles.h"
#include "platform/text.h"

namespace platform {
namespace {

int g_depth = 0;
std::map<std::wstring, std::shared_ptr<const std::vector<FolderEntry>>> g_read;

std::wstring Key(const std::wstring& folder) {
    // Spellings of one folder share a key: "c:\data\" and "C:\Data" both become "C:\DATA". Three
    // characters are kept for a root such as "C:\".
    std::wstring key = folder;
    while (key.size() > 3 && key.back() == L'\\') key.pop_back();
    CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    return key;
}

}  // namespace

std::shared_ptr<const std::vector<FolderEntry>> ReadFolder(const std::wstring& folder, bool fresh) {
    const std::wstring key = Key(folder);
    // fresh skips only the lookup; the new listing still replaces the remembered one below.
    if (g_depth > 0 && !fresh) {
        const auto found = g_read.find(key);
        if (found != g_read.end()) return found->second;
    }
    auto entries = std::make_shared<std::vector<FolderEntry>>();
    WIN32_FIND_DATAW found;
    // folder must not be empty, since its last character is read.
    FindHandle find = OpenFind(folder + (folder.back() == L'\\' ? L"*" : L"\\*"), found);
    if (!find) {
        // An empty folder lists nothing; a missing one is a failure.
        const DWORD attributes = GetFileAttributesW(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) ThrowLastError(L"List", folder);
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) ThrowError(ERROR_DIRECTORY, L"List", folder);
    }
    // OpenFind has already filled in the first entry, so the next is fetched only after the body.
    for (bool more = find != nullptr; more; more = FindNextFileW(find.get(), &found)) {
        const wchar_t* name = found.cFileName;
        if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
        entries->push_back({name, found.dwFileAttributes});
    }
    if (g_depth > 0) g_read[key] = entries;
    return entries;
}

ReadOnce::ReadOnce() { ++g_depth; }

ReadOnce::~ReadOnce() {
    if (--g_depth == 0) g_read.clear();
}

}  // namespace platform
