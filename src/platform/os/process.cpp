#include "platform/os/process.h"

#include <windows.h>
#include <objbase.h>

#include <cwchar>

#include "platform/os/failure.h"

namespace platform {

ProcessSetup::ProcessSetup() {
    // An empty card reader or floppy drive must fail quietly, not ask for a disk.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

ProcessSetup::~ProcessSetup() = default;

namespace {

struct Crash {
    std::function<void(const std::wstring&)> say;
    int code = 0;
};

Crash& TheCrash() {
    static Crash crash;
    return crash;
}

LONG WINAPI SayAndEnd(EXCEPTION_POINTERS* exception) {
    const Crash& crash = TheCrash();
    wchar_t code[16];
    swprintf(code, 16, L"0x%08lx", exception->ExceptionRecord->ExceptionCode);
    try {
        crash.say(InternalErrorText(std::wstring(L"the program stopped on exception ") + code));
    } catch (...) {
    }
    // Nothing of the process is trusted to run any more: no destructor, no DLL's goodbye.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(crash.code));
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void EndOnCrash(std::function<void(const std::wstring& line)> say, int code) {
    TheCrash() = {std::move(say), code};
    SetErrorMode(GetErrorMode() | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(SayAndEnd);
}

void UseCom() {
    static const struct Com {
        bool initialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
        ~Com() {
            if (initialized) CoUninitialize();
        }
    } com;
}

}  // namespace platform
