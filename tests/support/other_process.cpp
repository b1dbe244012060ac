#include "support/other_process.h"

#include "support/disk.h"

#include <windows.h>

#include "platform/os/failure.h"
#include "support/temp_folder.h"

namespace testing_support {
namespace {

// A name for the event a holder sets once it holds its file, unique to this process and call.
std::wstring HeldEventName() {
    static unsigned serial = 0;
    return L"Local\\brevlo-held-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++serial);
}

}  // namespace

OtherProcess::OtherProcess(const std::wstring& program, const std::wstring& file, double seconds, unsigned long share) {
    const std::wstring eventName = HeldEventName();
    const platform::WaitableHandle held(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
    if (!held) platform::ThrowLastError(L"Create the event of", file);
    std::wstring line = L"\"" + program + L"\" \"" + file + L"\" " + std::to_wstring(seconds) + L" " + eventName +
                        L" " + std::to_wstring(share);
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
    // Until it holds the file: it sets the event, or ends saying why it could not.
    HANDLE either[] = {held.get(), process_.get()};
    const DWORD woke = WaitForMultipleObjects(2, either, FALSE, 60000);
    if (woke == WAIT_OBJECT_0) return;
    DWORD code = ERROR_TIMEOUT;
    if (woke == WAIT_OBJECT_0 + 1) GetExitCodeProcess(process_.get(), &code);
    TerminateProcess(process_.get(), 1);
    platform::ThrowError(code, L"Hold", file);
}

OtherProcess OtherProcess::Running(const std::wstring& program) {
    if (!CopyFileW(TestProgram(L"hold_open.exe").c_str(), program.c_str(), FALSE)) platform::ThrowLastError(L"Copy", program);
    return OtherProcess(program, L"-", 60, 0);
}

OtherProcess OtherProcess::Holding(const std::wstring& file, double seconds, unsigned long share) {
    return OtherProcess(TestProgram(L"hold_open.exe"), file, seconds, share);
}

OtherProcess::~OtherProcess() {
    if (!process_) return;
    TerminateProcess(process_.get(), 1);
    WaitForSingleObject(process_.get(), INFINITE);
}

}  // namespace testing_support
