/*
 * Answers the running program's folder, product name and version. The name and the version come
 * from the same resource, fetched by OwnVersionResource: the name is searched for as text, the
 * version is decoded by ParseVersionResource. Whatever cannot be found is thrown as a failure, not
 * answered as an empty value.
 */
#include "platform/os/application.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/os/failure.h"
#include "platform/os/text.h"

namespace platform {

std::wstring ApplicationFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) ThrowLastError(L"GetModuleFileName");
        // Equal to the buffer size means cut short, so the loop tries again with twice the room.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);  // long paths: grow until the name fits
    }
    const size_t slash = path.find_last_of(L'\\');
    path.resize(slash == std::wstring::npos ? 0 : slash);
    if (path.size() == 2 && path[1] == L':') path += L'\\';
    return path;
}

namespace {

struct Resource {
    const unsigned char* data;
    std::size_t size;
};

// The bytes belong to the loaded executable: they stay valid while it runs and need no freeing.
Resource OwnVersionResource() {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
    if (!found) ThrowLastError(L"FindResource version");
    HGLOBAL loaded = LoadResource(nullptr, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) ThrowLastError(L"LoadResource version");
    return {static_cast<const unsigned char*>(data), SizeofResource(nullptr, found)};
}

// A string of a version resource, found by its key: the value follows the key's terminating
// zero, aligned to four bytes.
std::wstring VersionString(const Resource& resource, const std::wstring& key) {
    // The terminating zero is compared too, so that a longer key which merely begins with this one
    // does not match.
    const std::size_t keyBytes = (key.size() + 1) * sizeof(wchar_t);
    for (std::size_t at = 0; at + keyBytes <= resource.size; at += sizeof(wchar_t)) {
        if (std::memcmp(resource.data + at, key.c_str(), keyBytes) != 0) continue;
        std::wstring value;
        // Rounded up to the next multiple of four: "ProductName" takes 24 bytes, so a key at 42
        // ends at 66 and its value starts at 68. A value without a closing zero ends with the
        // resource.
        for (std::size_t next = (at + keyBytes + 3) & ~std::size_t{3}; next + sizeof(wchar_t) <= resource.size;
             next += sizeof(wchar_t)) {
            wchar_t c;
            std::memcpy(&c, resource.data + next, sizeof c);
            if (c == L'\0') break;
            value += c;
        }
        return value;
    }
    ThrowError(ERROR_RESOURCE_DATA_NOT_FOUND, L"Read version resource", key);
}

}  // namespace

std::wstring ApplicationTitle() {
    // Read once and kept. If the reading throws, nothing is kept and the next call tries again.
    static const std::wstring title = VersionString(OwnVersionResource(), L"ProductName");
    return title;
}

Version ApplicationVersion() {
    const Resource resource = OwnVersionResource();
    return ParseVersionResource(resource.data, resource.size);
}

}  // namespace platform
