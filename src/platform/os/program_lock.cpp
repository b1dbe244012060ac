#include "platform/os/program_lock.h"

#include <windows.h>

#include <algorithm>

namespace platform {

ProgramLock::ProgramLock(const std::wstring& folder, std::wstring lockName)
    : folder_(HeldFolder::Itself(folder)), name_(std::move(lockName)) {}

bool ProgramLock::Acquire(unsigned long milliseconds) {
    const ULONGLONG started = GetTickCount64();
    for (;;) {
        if (!held_) held_ = folder_.TryLock(name_);
        if (held_) return true;
        const ULONGLONG waited = GetTickCount64() - started;
        if (waited >= milliseconds) return false;
        // The holder's job ends with no word to us: looked at again, often enough to go on at once.
        Sleep(static_cast<DWORD>(std::min<ULONGLONG>(100, milliseconds - waited)));
    }
}

}  // namespace platform
