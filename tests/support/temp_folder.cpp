/*
 * Gives tests real files to work on: folders that remove themselves, helpers that write, read and
 * list, and a bridge to the host's shell under Wine. Set-up helpers throw through Fail when they
 * cannot do their work, while probes such as UnixName, RunOnHost and TestProgram answer with an
 * empty or false value so that a test can skip. TempFolder clears its place before making it and
 * again when it is destroyed. What Windows calls cannot do under Wine goes through UnixName for
 * the path and RunOnHost for the command.
 */
#include "support/temp_folder.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/os/failure.h"
#include "platform/os/folder_entries.h"
#include "platform/os/handles.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"

namespace testing_support {
namespace {

// A test that cannot set up its files must say so, with where and why.
[[noreturn]] void Fail(const char* what, const std::wstring& path, DWORD error = GetLastError()) {
    // The default error is taken at the call, before the conversions here can overwrite the
    // thread's last error.
    throw std::runtime_error(std::string(what) + " " + platform::ToUtf8(path) + ": error " + std::to_string(error) +
                             " " + platform::ToUtf8(platform::DescribeError(error)));
}

// A folder that is already there counts as made, which lets MakeFolders walk over existing
// parents.
void MakeFolder(const std::wstring& path) {
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        Fail("cannot make the test folder", path);
}


// Removes what it can; answers what it could not remove.
std::vector<std::wstring> RemoveWhatCan(const std::wstring& path) {
    std::vector<std::wstring> left;
    const std::wstring folder = platform::WithoutTrailingSlash(path);
    if (!Exists(folder)) return left;
    std::vector<platform::FolderEntry> entries;
    try {
        // The entries are collected first and the walk ends with the try block, so no search
        // handle is open on the folder when it is removed.
        platform::FolderEntries walk(platform::Join(folder, L"*"));
        for (platform::FolderEntry entry; walk.Next(entry);) entries.push_back(entry);
    } catch (const platform::Failure&) {
        left.push_back(folder);
        return left;
    }
    for (const platform::FolderEntry& entry : entries) {
        const std::wstring child = platform::Join(folder, entry.name);
        // DeleteFileW refuses a read-only file, so the attributes are cleared first.
        SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            const auto below = RemoveWhatCan(child);
            left.insert(left.end(), below.begin(), below.end());
        } else if (!DeleteFileW(child.c_str())) {
            left.push_back(child);
        }
    }
    // A folder that still holds something fails here too, so one locked file a\b.txt is reported
    // as a\b.txt, then a, then each folder above it up to the root of the call.
    if (!RemoveDirectoryW(folder.c_str())) left.push_back(folder);
    return left;
}

}  // namespace

void MakeFolders(const std::wstring& path) {
    // The search starts after the three characters of "C:\", so the drive itself is never created:
    // for C:\a\b it makes C:\a here and C:\a\b after the loop.
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        MakeFolder(path.substr(0, at));
    MakeFolder(path);
}

TempFolder::TempFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    static int serial = 0;
    // The process id keeps test programs running at once apart, and the serial does so for folders
    // within one program.
    path_ = std::wstring(temp) + L"brevlo-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++serial) + L"\\";
    // A process id can come round again, so a folder left by an earlier run may have this very
    // name.
    RemoveTree(path_);
    MakeFolders(path_.substr(0, path_.size() - 1));
}

// Whatever is already at exactPath is deleted first, so name only a folder the test may lose. The
// path must not be empty, since back() is read from it.
TempFolder::TempFolder(const std::wstring& exactPath)
    : path_(exactPath.back() == L'\\' ? exactPath : exactPath + L"\\") {
    RemoveTree(path_);
    MakeFolders(path_.substr(0, path_.size() - 1));
}

TempFolder::~TempFolder() {
    // Never throws: a folder that stays is reported, and the next run makes it anew. A program the
    // test ran may hold a file of it for a moment after it has ended, under Wine: tried again.
    std::vector<std::wstring> left = RemoveWhatCan(path_);
    // Twenty tries 100 ms apart give a lingering program about two seconds to let go.
    for (int attempt = 0; attempt < 20 && !left.empty(); ++attempt) {
        Sleep(100);
        left = RemoveWhatCan(path_);
    }
    for (const std::wstring& name : left) ADD_FAILURE() << "could not remove " << platform::ToUtf8(name);
}

void TempFolder::Write(const std::wstring& name, const std::string& content) const {
    const std::wstring full = path_ + name;
    // With the name sub\a.txt this makes path_ plus "sub"; with a plain a.txt the last backslash
    // is the folder's own, and only the folder is ensured.
    MakeFolders(full.substr(0, full.find_last_of(L'\\')));
    WriteContent(full, content);
}

void WriteContent(const std::wstring& path, const std::string& content) {
    // CREATE_ALWAYS empties an existing file, but is refused for one that is read-only, hidden or
    // system; the test then stops in Fail.
    platform::FileHandle file = platform::OwnFile(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) Fail("cannot write the test file", path);
    DWORD written = 0;
    if (!WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr))
        Fail("cannot write the test file", path);
    // A short write can still report success and leave no error code, so one is given here.
    if (written != content.size()) Fail("cannot write all of the test file", path, ERROR_DISK_FULL);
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
    const size_t slash = path.find_last_of(L'\\');
    const auto folder = UnixName(path.substr(0, slash));
    if (!folder) return false;
    const std::string target = *folder + "/" + platform::ToUtf8(path.substr(slash + 1));
    // set -C makes the redirection fail rather than overwrite a file of exactly this name. The
    // content travels as a C string, so a NUL in it would end the text. Exists then checks that
    // Wine sees a file by that name.
    return RunOnHost("set -C; printf %s \"$1\" > \"$2\"", {content, target}) && Exists(path);
}

std::optional<std::string> UnixName(const std::wstring& path) {
    using Convert = char* (*)(const wchar_t*);
    // Only Wine's kernel32 exports this function, so its absence is how the helpers tell that they
    // run on Windows.
    const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return std::nullopt;
    char* name = convert(path.c_str());
    if (!name) return std::nullopt;
    std::string result = name;
    // The name comes from the process heap and is the caller's to free.
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

bool RunOnHost(const std::string& script, std::vector<std::string> args) {
    using Spawn = long (*)(char* const*, int);
    const auto spawn = reinterpret_cast<Spawn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp")));
    if (!spawn) return false;
    // After -c and its script, sh takes the next argument as $0, so "sh" fills that place and args
    // start at $1. The copies give argv writable strings that live until spawn returns.
    std::string shell = "/bin/sh", dashC = "-c", text = script, name = "sh";
    std::vector<char*> argv{shell.data(), dashC.data(), text.data(), name.data()};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The 1 makes the call wait for the script and return its exit status, so zero means that it
    // succeeded.
    return spawn(argv.data(), 1) == 0;
}

std::wstring OtherSpelling(const std::wstring& folder) {
    if (auto unix = UnixName(folder)) {
        // The host's own path, through no link (Wine's drive letters are links in its prefix).
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // RunOnHost hands back only success or failure, so the output of realpath comes through a
        // file, named by process id.
        const std::wstring answer = std::wstring(temp) + L"brevlo-realpath-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
        const auto answerOnHost = UnixName(answer);
        if (answerOnHost && RunOnHost("realpath \"$1\" >\"$2\"", {*unix, *answerOnHost})) {
            const std::string real = ReadContent(answer);
            DeleteFileW(answer.c_str());
            // realpath ends its answer with a newline, which is no part of the path. Without a
            // usable answer the name from UnixName stays.
            if (!real.empty() && real.back() == '\n') unix = real.substr(0, real.size() - 1);
        }
        std::wstring path = L"Z:" + platform::FromUtf8(*unix);
        for (wchar_t& c : path)
            if (c == L'/') c = L'\\';
        return platform::WithTrailingSlash(path);
    }
    std::wstring upper = folder;
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    return upper;
}

std::vector<std::wstring> ListNames(const std::wstring& folder) {
    std::vector<std::wstring> names;
    platform::FolderEntries walk(folder + L"*");
    for (platform::FolderEntry entry; walk.Next(entry);) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

bool HasSmallTestDrive() {
    ULARGE_INTEGER total{};
    // The limit is 64 MiB, so a larger drive that happens to be T: is not taken for the test's and
    // filled.
    return GetDiskFreeSpaceExW(L"T:\\", nullptr, &total, nullptr) && total.QuadPart <= 64ull << 20;
}

std::wstring BuildPath(const std::string& path) {
    std::wstring windows = platform::FromUtf8(path);
    for (wchar_t& c : windows)
        if (c == L'/') c = L'\\';
    // Only a path that began at the host's root gets the drive; one with its own letter, or a
    // relative one, just has its slashes turned.
    return !windows.empty() && windows[0] == L'\\' ? L"Z:" + windows : windows;
}

std::wstring TestProgram(const std::wstring& name) {
    const std::wstring path = BuildPath(BREVLO_TEST_PROGRAMS) + L"\\" + name;
    return Exists(path) ? path : std::wstring();
}

std::wstring ShortNameOf(const std::wstring& name) {
    const TempFolder folder;
    folder.Write(name);
    wchar_t shortPath[MAX_PATH];
    const DWORD length = GetShortPathNameW((folder / name).c_str(), shortPath, MAX_PATH);
    // A result of MAX_PATH or more is the size needed, with no name written to the buffer.
    if (!length || length >= MAX_PATH) return {};
    const std::wstring shortName = platform::NameOf(shortPath);
    return shortName == name ? std::wstring() : shortName;
}

std::string Program(const std::string& tag) {
    // Read once and kept. If Fail throws, the static stays uninitialised and the next call tries
    // again.
    static const std::string notepad = [] {
        wchar_t windows[MAX_PATH];
        GetWindowsDirectoryW(windows, MAX_PATH);
        const std::wstring path = std::wstring(windows) + L"\\notepad.exe";
        const std::string content = ReadContent(path);
        // Also catches a missing file, as ReadContent answers "<missing>" for it, which does not
        // begin with MZ.
        if (content.size() < 2 || content.compare(0, 2, "MZ") != 0) Fail("no program to copy at", path, ERROR_FILE_NOT_FOUND);
        return content;
    }();
    return notepad + tag;
}

std::wstring TempFolder::MakeFolder(const std::wstring& name) const {
    MakeFolders(path_ + name);
    return path_ + name + L"\\";
}

Files Contents(const TempFolder& folder) {
    Files files;
    // Subfolders are not entered: opening one as a file fails, so its name maps to "<missing>".
    for (const std::wstring& name : ListNames(folder.Path())) files[name] = ReadContent(folder / name);
    return files;
}

std::string ReadContent(const std::wstring& path) {
    // Shared every way: a program that writes the file meanwhile (a history line) keeps no read back.
    platform::FileHandle file = platform::OwnFile(CreateFileW(path.c_str(), GENERIC_READ,
                                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                              nullptr, OPEN_EXISTING, 0, nullptr));
    // Stands for any file that cannot be opened, so a comparison shows the difference instead of
    // throwing.
    if (!file) return "<missing>";
    std::string content;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read) content.append(buffer, read);
    return content;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

unsigned AttributesOf(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes;
}

void SetAttributes(const std::wstring& path, unsigned attributes) {
    if (!SetFileAttributesW(path.c_str(), attributes)) Fail("cannot set the attributes of", path);
    const DWORD read = GetFileAttributesW(path.c_str());
    // Only these three are compared, because the file system may set others by itself, such as the
    // archive flag.
    const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (read == INVALID_FILE_ATTRIBUTES || (read & kept) != (attributes & kept))
        Fail("the attributes did not hold on", path, ERROR_INVALID_FUNCTION);
}

void RemoveTree(const std::wstring& path) {
    const auto left = RemoveWhatCan(path);
    if (!left.empty()) Fail("could not remove", left.front(), ERROR_ACCESS_DENIED);
}

void RemoveFile(const std::wstring& path) { DeleteFileW(path.c_str()); }

UnchangeableFolder::UnchangeableFolder(const std::wstring& folder) {
    const auto host = UnixName(folder);
    if (!host) return;
    host_ = *host;
    // made_ decides whether the destructor lifts the flag. Declare this after the TempFolder it
    // protects, so that it is destroyed first and the folder can be removed.
    made_ = RunOnHost("chattr +i \"$1\"", {host_});
}

UnchangeableFolder::~UnchangeableFolder() {
    if (made_) RunOnHost("chattr -i \"$1\"", {host_});
}

}  // namespace testing_support
