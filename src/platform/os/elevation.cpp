/*
 * Starts a process with administrator rights through the shell and hands its handle to a Child,
 * which waits for it, reads its exit code and closes the handle. The shell, token and network
 * calls are looked up at run time through Library, not linked. Starting this same program and
 * asking about its rights each go through a static Seam, which tests can answer instead. The rest
 * prepares or complements such a start: paths as the elevated process sees them, its command line,
 * and the id of the process that started this one.
 */
#include "platform/os/elevation.h"

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>
#include <winnetwk.h>

#include "platform/os/failure.h"
#include "platform/os/handles.h"
#include "platform/os/system_library.h"
#include "platform/os/waiting.h"

namespace platform {
namespace {

// Each loaded when first asked for, from the system folder (system_library.h).
template <const wchar_t* kName>
const SystemLibrary& Library() {
    static const SystemLibrary library(kName);
    return library;
}
// Named arrays, as a string literal cannot be a template argument; each name gives Library a
// static of its own.
constexpr wchar_t kShell32[] = L"shell32.dll", kAdvapi32[] = L"advapi32.dll", kMpr[] = L"mpr.dll";

std::wstring OwnPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (!length) ThrowLastError(L"Find the program's own path");
        // A cut path answers the full buffer size, so only a shorter length is the whole path;
        // otherwise the buffer doubles, 260 to 520 to 1040.
        if (length < path.size()) return path.substr(0, length);
        path.resize(path.size() * 2);
    }
}

}  // namespace

Child StartElevated(HWND__* owner, const std::wstring& program, const std::wstring& parameters) {
    wchar_t system[MAX_PATH];
    if (!GetSystemDirectoryW(system, MAX_PATH)) ThrowLastError(L"Find the system folder");
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof execute;
    // No process of ours to wait for otherwise; no second prompt of the shell's own.
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    execute.hwnd = owner;
    execute.lpVerb = L"runas";
    execute.lpFile = program.c_str();
    execute.lpParameters = parameters.c_str();
    execute.lpDirectory = system;
    execute.nShow = SW_HIDE;
    if (!Library<kShell32>().Find<decltype(ShellExecuteExW)>("ShellExecuteExW")(&execute))
        ThrowLastError(L"Start with administrator rights", program);
    // The shell can report success without giving a process, and a Child would then have nothing
    // to wait for.
    if (!execute.hProcess) ThrowError(ERROR_INVALID_HANDLE, L"Start with administrator rights", program);
    return Child(execute.hProcess, GetProcessId(execute.hProcess));
}

Child::Child(void* process, unsigned long id) : process_(process), id_(id) {}
// The source gives up its handle, so that it is closed once.
Child::Child(Child&& other) noexcept : process_(other.process_), id_(other.id_) { other.process_ = nullptr; }
// Swapped, not closed: the process held before goes to other, whose destructor closes it.
Child& Child::operator=(Child&& other) noexcept {
    std::swap(process_, other.process_);
    std::swap(id_, other.id_);
    return *this;
}
Child::~Child() {
    if (process_) CloseHandle(process_);
}

// The code is read only after the wait, as a running process would answer STILL_ACTIVE (259). A
// Child without a process throws.
unsigned long Child::Wait() const {
    RunLong([&] { WaitForSingleObject(process_, INFINITE); });
    DWORD code = 0;
    if (!GetExitCodeProcess(process_, &code)) ThrowLastError(L"Read the exit code of process", std::to_wstring(id_));
    return code;
}

Seam<Child(HWND__*, const std::wstring&)>& StartElevatedSeam() {
    static Seam<Child(HWND__*, const std::wstring&)> seam(
        [](HWND__* owner, const std::wstring& parameters) { return StartElevated(owner, OwnPath(), parameters); });
    return seam;
}

Child StartElevated(HWND__* owner, const std::wstring& parameters) { return StartElevatedSeam()(owner, parameters); }

namespace {

// A token that cannot be opened or read answers false, as if the process were elevated.
bool MeasuredAccountsRights() {
    // Wine says so of itself; a token there reads as elevated whatever the account may do.
    static const bool wine = [] {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    if (wine) return true;
    const SystemLibrary& advapi32 = Library<kAdvapi32>();
    HANDLE raw = nullptr;
    if (!advapi32.Find<decltype(OpenProcessToken)>("OpenProcessToken")(GetCurrentProcess(), TOKEN_QUERY, &raw))
        return false;
    const WaitableHandle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return advapi32.Find<decltype(GetTokenInformation)>("GetTokenInformation")(token.get(), TokenElevation, &elevation,
                                                                               sizeof elevation, &size) &&
           !elevation.TokenIsElevated;
}

}  // namespace

Seam<bool()>& AccountsRightsSeam() {
    static Seam<bool()> seam(MeasuredAccountsRights);
    return seam;
}

bool HasOnlyTheAccountsRights() { return AccountsRightsSeam()(); }

// Paths that do not begin like "C:\", share paths among them, come back unchanged. With Z: mapped
// to \\server\share, Z:\a.txt becomes \\server\share\a.txt.
std::optional<std::wstring> AsSeenElevated(const std::wstring& path) {
    if (path.size() < 3 || path[1] != L':' || path[2] != L'\\') return path;
    const std::wstring root = path.substr(0, 3);
    if (GetDriveTypeW(root.c_str()) != DRIVE_REMOTE) return path;
    // The system puts the text behind the structure, in the same memory, and points
    // lpUniversalName at it: hence the larger buffer, its size given in bytes, and the copy made
    // on return.
    union {
        UNIVERSAL_NAME_INFOW info;
        wchar_t buffer[2048];
    } universal{};
    DWORD size = sizeof universal;
    const auto universalName = Library<kMpr>().Find<decltype(WNetGetUniversalNameW)>("WNetGetUniversalNameW");
    if (universalName(path.c_str(), UNIVERSAL_NAME_INFO_LEVEL, &universal, &size) != NO_ERROR ||
        !universal.info.lpUniversalName)
        return std::nullopt;
    return std::wstring(universal.info.lpUniversalName);
}

std::wstring QuotedArguments(const std::vector<std::wstring>& args) {
    // The rules CommandLineToArgvW reads by: backslashes count only before a quote, where each
    // one is doubled and the quote escaped.
    std::wstring line;
    for (const std::wstring& arg : args) {
        if (!line.empty()) line += L' ';
        line += L'"';
        size_t backslashes = 0;
        for (const wchar_t c : arg) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            // For a\"b, one backslash before the quote becomes 1 * 2 + 1 = 3; in a\b the single
            // one stays as it is.
            line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
            backslashes = 0;
            line += c;
        }
        line.append(backslashes * 2, L'\\');
        line += L'"';
    }
    return line;
}

unsigned long ParentProcessId() {
    const HANDLE raw = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // Failure here is INVALID_HANDLE_VALUE, not null, so it is tested before the handle is owned.
    if (raw == INVALID_HANDLE_VALUE) return 0;
    const WaitableHandle snapshot(raw);
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
        if (entry.th32ProcessID == self) return entry.th32ParentProcessID;
    return 0;
}

}  // namespace platform
