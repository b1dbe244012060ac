/*
 * Reads the local wall-clock time, which can jump, and a tick count that never goes back.
 */
#include "platform/os/system_clock.h"

#include <windows.h>

namespace platform {

Date SystemNow() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

unsigned long long SystemTicks() { return GetTickCount64(); }

}  // namespace platform
