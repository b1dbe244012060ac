/*
 * Finds out where the running program lies and which version it or another file carries. Both
 * version readers locate the version resource through the same Win32 steps and leave the decoding
 * to ParseVersionResource. They differ in failure: for the program itself a missing version
 * throws, for another file it is an empty result.
 */
#include "platform/application.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/failure.h"
#include "platform/text.h"
#include "version.h"

namespace platform {

std::wstring ApplicationFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) ThrowLastError(L"GetModuleFileName");
        // A name that was cut short returns the whole buffer size, so only a smaller length proves
        // that the name is complete.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);  // long paths: grow until the name fits
    }
    const size_t slash = path.find_last_of(L'\\');
    path.resize(slash == std::wstring::npos ? 0 : slash);
    // "C:\x.exe" was cut to "C:", which Windows takes as the current folder of that drive; the
    // backslash makes it the root again.
    if (path.size() == 2 && path[1] == L':') path += L'\\';
    return path;
}

std::wstring ApplicationTitle() { return L"" BREVLO_TITLE; }

Version ParseVersionResource(const void* data, std::size_t size) {
    // VS_FIXEDFILEINFO sits after the key "VS_VERSION_INFO", found by its signature.
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The structure is aligned to four bytes, hence the step. Data shorter than the structure
    // skips the loop and fails below.
    for (std::size_t at = 0; at + sizeof(VS_FIXEDFILEINFO) <= size; at += 4) {
        VS_FIXEDFILEINFO info;
        std::memcpy(&info, bytes + at, sizeof info);
        // Each half of a 32-bit word is one part: dwFileVersionMS 0x00020005 gives major 2, minor
        // 5.
        if (info.dwSignature == VS_FFI_SIGNATURE)
            return {static_cast<int>(HIWORD(info.dwFileVersionMS)), static_cast<int>(LOWORD(info.dwFileVersionMS)),
                    static_cast<int>(HIWORD(info.dwFileVersionLS)), static_cast<int>(LOWORD(info.dwFileVersionLS))};
    }
    ThrowError(ERROR_RESOURCE_DATA_NOT_FOUND, L"Read version resource");
}

Version ApplicationVersion() {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
    if (!found) ThrowLastError(L"FindResource version");
    HGLOBAL loaded = LoadResource(nullptr, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) ThrowLastError(L"LoadResource version");
    return ParseVersionResource(data, SizeofResource(nullptr, found));
}

}  // namespace platform

namespace platform {

std::optional<Version> VersionOfFile(const std::wstring& path) {
    struct Unloader {
        void operator()(HMODULE module) const { FreeLibrary(module); }
    };
    // Loaded as data, the file runs no code of its own. The owner must outlive the parsing, since
    // data points into the mapped file.
    std::unique_ptr<std::remove_pointer_t<HMODULE>, Unloader> module(
        LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!module) return std::nullopt;
    HRSRC found = FindResourceW(module.get(), MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
    HGLOBAL loaded = found ? LoadResource(module.get(), found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return std::nullopt;
    try {
        return ParseVersionResource(data, SizeofResource(module.get(), found));
    } catch (const Failure&) {
        return std::nullopt;
    }
}

}  // namespace platform
