// What the real platform asks of Windows, answered natively: paths on the in-memory disk, text,
// the clock, the errors' words, waits, the listing of folders, and a window's pipe, which this
// system has none of.
#include <algorithm>
#include <chrono>
#include <cwctype>
#include <ctime>
#include <map>
#include <stdexcept>
#include <thread>

#include "memory_disk.h"
#include "platform/os/error_numbers.h"
#include "platform/os/failure.h"
#include "platform/os/file_changes.h"
#include "platform/os/folder_entries.h"
#include "platform/os/job_pipe.h"
#include "platform/os/paths.h"
#include "platform/os/system_clock.h"
#include "platform/os/system_text.h"
#include "platform/os/text.h"
#include "platform/os/waiting.h"

namespace platform {

// --- paths

// A path not from a drive or a share is taken from the current folder, as the system takes it.
std::wstring FullPath(const std::wstring& path) {
    const bool full = path.compare(0, 2, L"\\\\") == 0 || (path.size() >= 3 && path[1] == L':' && path[2] == L'\\');
    return WithoutTrailingSlash(full ? path : L"C:\\users\\test\\" + path);
}

bool IsFolder(const std::wstring& path) {
    const auto node = memory_disk::Find(path);
    return node && node->folder;
}

bool PathExists(const std::wstring& path) { return memory_disk::Find(path) != nullptr; }

void RequireFolder(const std::wstring& path, const std::wstring& operation) {
    const auto node = memory_disk::Find(path);
    // The null test must come first, since the next line reads through node: a missing path gives
    // kPathNotFound, and a file where a folder is needed gives 267.
    if (!node) ThrowError(kPathNotFound, operation, path);
    if (!node->folder) ThrowError(267, operation, path);  // ERROR_DIRECTORY
}

// --- text

wchar_t SystemUpperCase(wchar_t c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))); }

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) { return memory_disk::Upper(a) == memory_disk::Upper(b); }

size_t FindNoCase(const std::wstring& text, const std::wstring& marker) {
    return memory_disk::Upper(text).find(memory_disk::Upper(marker));
}

void SortForDisplay(std::vector<std::wstring>& names) {
    // Stable, so names that differ only in letter case keep the order they came in.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::wstring& a, const std::wstring& b) { return memory_disk::Upper(a) < memory_disk::Upper(b); });
}

std::string ToUtf8(const std::wstring& text) {
    std::string out;
    for (const wchar_t wide : text) {
        // Each wchar_t is taken as one whole code point, and no surrogate pairs are joined. The
        // lead byte carries the top bits and each later byte six more: U+20AC takes the three-byte
        // branch and gives E2 82 AC.
        const auto c = static_cast<unsigned long>(wide);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring FromUtf8(const std::string& text) {
    // As Windows reads it: a byte that starts no whole sequence becomes U+FFFD.
    std::wstring out;
    for (size_t at = 0; at < text.size();) {
        const auto first = static_cast<unsigned char>(text[at]);
        // The lead byte's high bits tell the length: 110 in front means two bytes, 1110 three,
        // 11110 four. A continuation byte standing where a sequence should begin matches none of
        // them and gets 0, which makes the sequence not whole.
        const int length = first < 0x80 ? 1 : (first >> 5) == 6 ? 2 : (first >> 4) == 14 ? 3 : (first >> 3) == 30 ? 4 : 0;
        unsigned long c = length == 1 ? first : length == 2 ? first & 0x1F : length == 3 ? first & 0x0F : first & 0x07;
        // A sequence cut off by the end of text fails here, before the loop could read past the
        // end.
        bool whole = length > 0 && at + length <= text.size();
        for (int i = 1; whole && i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            whole = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!whole) {
            out += L'\xFFFD';
            // Only the lead byte is skipped, so what follows is read afresh: E2 41 42 gives
            // U+FFFD, then A and B.
            ++at;
            continue;
        }
        out += static_cast<wchar_t>(c);
        at += static_cast<size_t>(length);
    }
    return out;
}

// --- the clock

Date SystemNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0, so 110 and 0 become 2010 and 1.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

unsigned long long SystemTicks() {
    // Setting the system time does not move a steady clock, so the difference between two readings
    // holds.
    return static_cast<unsigned long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// --- errors

std::wstring DescribeError(unsigned long number) {
    static const std::map<unsigned long, std::wstring> words{
        {kFileNotFound, L"The system cannot find the file specified."},
        {kPathNotFound, L"The system cannot find the path specified."},
        {kAccessDenied, L"Access is denied."},
        {kSharingViolation, L"The process cannot access the file because it is being used by another process."},
        {kLockViolation, L"The process cannot access the file because another process has locked a portion of the file."},
        {kNetNameDeleted, L"The specified network name is no longer available."},
        {kFileExists, L"The file exists."},
        {kDiskFull, L"There is not enough space on the disk."},
        {kInvalidName, L"The filename, directory name, or volume label syntax is incorrect."},
        {kDirectoryNotEmpty, L"The directory is not empty."},
        {kAlreadyExists, L"Cannot create a file when that file already exists."},
        {kFileTooLarge, L"The file size exceeds the limit allowed and cannot be saved."},
    };
    const auto found = words.find(number);
    return found == words.end() ? L"Error " + std::to_wstring(number) + L"." : found->second;
}

void ThrowLastError(const std::wstring& operation, const std::wstring& path, const std::wstring& target) {
    throw std::runtime_error(ToUtf8(operation + L" " + PathAndTarget(path, target) + L" failed, and the system said not why"));
}

// --- waits

Waiting& ThreadWaiting() {
    // One per thread, handed out by reference: what a caller changes in it holds for that thread
    // alone. The first function really sleeps; the second runs the work at once on the calling
    // thread.
    thread_local Waiting waiting{
        [](unsigned long milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); },
        [](const std::function<void()>& work) { work(); }};
    return waiting;
}

// --- listings

struct FolderEntries::State {
    // Filled whole by the constructor, so changes to the folder during a walk are not seen by it.
    std::vector<FolderEntry> entries;
    size_t next = 0;
};

FolderEntries::FolderEntries(const std::wstring& pattern) : state_(std::make_unique<State>()) {
    FileReadSeam()(pattern);
    const size_t slash = pattern.rfind(L'\\');
    const std::wstring wanted = pattern.substr(slash + 1);
    const auto folder = memory_disk::Find(pattern.substr(0, slash + 1));
    // A missing folder is no error here: the listing stays empty and the first Next returns false.
    if (!folder || !folder->folder) return;
    std::lock_guard<std::recursive_mutex> lock(memory_disk::Lock());
    // The map's keys are upper-case names, so entries come in that order whatever their spelling;
    // only the long name is matched, not the short one.
    for (const auto& [key, node] : folder->entries)
        if (wanted.empty() || MatchesPattern(node->name, wanted)) state_->entries.push_back({node->name, node->attributes});
}

FolderEntries::~FolderEntries() = default;

bool FolderEntries::Next(FolderEntry& entry) {
    if (state_->next >= state_->entries.size()) return false;
    entry = state_->entries[state_->next++];
    return true;
}

// --- a window's pipe: no window started this process, so no pipe is its window's

JobPipeClient::JobPipeClient(const std::wstring& name) { ThrowError(kFileNotFound, L"Open the pipe", name); }

void JobPipeClient::Say(const std::string&) const {}

}  // namespace platform
