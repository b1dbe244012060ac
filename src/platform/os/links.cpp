#include "platform/os/links.h"

#include <windows.h>
#include <winternl.h>

#include <optional>
#include <vector>

#include "platform/os/handles.h"
#include "platform/os/paths.h"
#include "platform/os/system_library.h"
#include "platform/os/text.h"

namespace platform {
namespace {

const wchar_t kAnotherFile[] = L"another file";

std::wstring Leading(const std::wstring& target) { return target.empty() ? kAnotherFile : target; }

// A reparse point that stands for another name (a symbolic link, a junction), as opposed to one
// that only stores the file elsewhere (a cloud placeholder, a deduplicated file).
bool IsNameSurrogate(HANDLE handle) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
           (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && (tag.ReparseTag & 0x20000000);
}

}  // namespace

LinkFound::LinkFound(const std::wstring& path, const std::wstring& target)
    : Failure(ERROR_CANT_RESOLVE_FILENAME, L"Open", path, target, path + L" is a link to " + Leading(target) + L"."),
      leadsTo_(Leading(target)) {}

namespace {

// A path the system gives as "\\?\C:\..." or "\\?\UNC\server\...", or Wine's native "\??\C:\...", as
// paths are written elsewhere.
std::wstring Plain(const std::wstring& path) {
    for (const wchar_t* prefix : {L"\\\\?\\UNC\\", L"\\??\\UNC\\"})
        if (path.rfind(prefix, 0) == 0) return L"\\\\" + path.substr(8);
    for (const wchar_t* prefix : {L"\\\\?\\", L"\\??\\"})
        if (path.rfind(prefix, 0) == 0) return path.substr(4);
    return path;
}

// Wine's GetFinalPathNameByHandleW takes no path longer than MAX_PATH; its native name of the
// file, which Windows would give in the form of a device, is the DOS path.
std::optional<std::wstring> NativeName(HANDLE handle) {
    static const SystemLibrary ntdll(L"ntdll.dll");
    using Query = LONG NTAPI(HANDLE, int, void*, ULONG, ULONG*);
    std::vector<unsigned char> buffer(sizeof(UNICODE_STRING) + 65536);
    ULONG length = 0;
    if (ntdll.Find<Query>("NtQueryObject")(handle, 1 /* ObjectNameInformation */, buffer.data(),
                                            static_cast<ULONG>(buffer.size()), &length) < 0)
        return std::nullopt;
    const auto* name = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
    const std::wstring path(name->Buffer, name->Length / sizeof(wchar_t));
    if (path.rfind(L"\\??\\", 0) != 0) return std::nullopt;
    return path;
}

}  // namespace

std::wstring FinalPathOf(void* handle, const std::wstring& openedAs) {
    // Windows answers the length it needs when the buffer is short.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length && length < buffer.size()) return Plain(buffer.data());
        if (!length) break;
        buffer.resize(length + 1);
    }
    const DWORD error = GetLastError();
    if (error == ERROR_MORE_DATA)
        if (const auto native = NativeName(handle)) return Plain(*native);
    SetLastError(error);
    ThrowLastError(L"Find the path of", openedAs);
}

bool IsListedAsLink(const std::wstring& path) {
    WIN32_FIND_DATAW found{};
    const HANDLE first = FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (first == INVALID_HANDLE_VALUE) return false;
    const FindHandle find(first);
    // dwReserved0 holds the reparse tag; Wine lists a link to a folder as a reparse point without one.
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && (!found.dwReserved0 || (found.dwReserved0 & 0x20000000));
}

void RequireItself(void* handle, const std::wstring& path, const std::wstring& expected) {
    if (IsNameSurrogate(handle)) throw LinkFound(path, {});
    const std::wstring final = FinalPathOf(handle, path);
    if (!EqualsNoCase(WithoutTrailingSlash(final), WithoutTrailingSlash(expected))) throw LinkFound(path, final);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) ThrowLastError(L"Open", path);
    if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && information.nNumberOfLinks > 1)
        throw LinkFound(path, {});
}

}  // namespace platform
