#include "platform/ui/waits.h"

#include <windows.h>

#include <exception>
#include <thread>

#include "platform/os/clock.h"
#include "platform/os/failure.h"
#include "platform/os/handles.h"

namespace platform {
namespace {

// Until handle is signalled (none: never) or milliseconds have passed, by the clock (clock.h).
void WaitKeepingWindows(HANDLE handle, unsigned long milliseconds) {
    const unsigned long long end = TickCount() + milliseconds;
    const DWORD handles = handle ? 1 : 0;
    for (;;) {
        // Painting only, as during a copy; messages sent from elsewhere are answered inside
        // PeekMessage.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) DispatchMessageW(&message);
        const unsigned long long now = TickCount();
        if (milliseconds != INFINITE && now >= end) return;
        const DWORD left = milliseconds == INFINITE ? INFINITE : static_cast<DWORD>(end - now);
        // WAIT_OBJECT_0 + handles is a message: it is answered, and the wait goes on.
        const DWORD woke = MsgWaitForMultipleObjectsEx(handles, handles ? &handle : nullptr, left,
                                                       QS_PAINT | QS_SENDMESSAGE, 0);
        if (handles && woke == WAIT_OBJECT_0) return;
    }
}

}  // namespace

void PauseKeepingWindows(unsigned long milliseconds) { WaitKeepingWindows(nullptr, milliseconds); }

void RunKeepingWindows(const std::function<void()>& work) {
    const WaitableHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done) ThrowLastError(L"Create an event");
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        SetEvent(done.get());
    });
    WaitKeepingWindows(done.get(), INFINITE);
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

KeepWindowsWhileWaiting::KeepWindowsWhileWaiting() : previous_(ThreadWaiting()) {
    ThreadWaiting() = {PauseKeepingWindows, RunKeepingWindows};
}

KeepWindowsWhileWaiting::~KeepWindowsWhileWaiting() { ThreadWaiting() = previous_; }

}  // namespace platform
