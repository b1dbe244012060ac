#include "support/other_process.h"

#include <windows.h>


#include "platform/os/failure.h"
#include "support/temp_folder.h"

namespace testing_support {
namespace {

// Whether a file can be opened with access (shared every way) now.
bool Opens(const std::wstring& path, DWORD access) {
    return static_cast<bool>(platform::OwnFile(CreateFileW(path.c_str(), access,
                                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                           nullptr, OPEN_EXISTING, 0, nullptr)));
}

// Until the process holds path as it should: it started, and the system knows its hold.
void WaitUntilHeld(const std::wstring& path, DWORD access, HANDLE process) {
    for (int i = 0; i < 1000 && Opens(path, access); ++i) {
        if (WaitForSingleObject(process, 10) == WAIT_OBJECT_0) break;
    }
    if (Opens(path, access)) platform::ThrowError(ERROR_SHARING_VIOLATION, L"Hold", path);
}

}  // namespace

OtherProcess::OtherProcess(const std::wstring& program, const std::wstring& file, double seconds) {
    std::wstring line = L"\"" + program + L"\" \"" + file + L"\" " + std::to_wstring(seconds);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // No console at all: under Wine a console of its own would come with a host process that may
    // outlive it, holding the test's output open.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                        &startup, &started))
        platform::ThrowLastError(L"Start", program);
    CloseHandle(started.hThread);
    process_.reset(started.hProcess);
}

OtherProcess OtherProcess::Running(const std::wstring& program) {
    if (!CopyFileW(TestProgram(L"hold_open.exe").c_str(), program.c_str(), FALSE)) platform::ThrowLastError(L"Copy", program);
    OtherProcess running(program, L"-", 60);
    // A program that runs cannot be opened for writing.
    WaitUntilHeld(program, GENERIC_WRITE, running.process_.get());
    return running;
}

OtherProcess OtherProcess::Holding(const std::wstring& file, double seconds) {
    OtherProcess holding(TestProgram(L"hold_open.exe"), file, seconds);
    WaitUntilHeld(file, DELETE, holding.process_.get());
    return holding;
}

OtherProcess::~OtherProcess() {
    if (!process_) return;
    TerminateProcess(process_.get(), 1);
    WaitForSingleObject(process_.get(), INFINITE);
}

unsigned long OtherProcess::Id() const { return GetProcessId(process_.get()); }

void OtherProcess::WaitUntilGone() const { WaitForSingleObject(process_.get(), INFINITE); }

UnchangeableFolder::UnchangeableFolder(const std::wstring& folder) {
    const auto host = UnixName(folder);
    if (!host) return;
    host_ = *host;
    made_ = RunOnHost("chattr +i \"$1\"", {host_});
}

UnchangeableFolder::~UnchangeableFolder() {
    if (made_) RunOnHost("chattr -i \"$1\"", {host_});
}

platform::FileHandle HoldAgainstRenaming(const std::wstring& path) {
    return platform::OwnFile(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
}

}  // namespace testing_support
