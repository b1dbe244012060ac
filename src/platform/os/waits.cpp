/*
 * Lets a thread that owns windows wait while painting and sent messages are still handled. Long
 * work goes to a worker thread, which sets an event when it ends; the caller waits on that event,
 * joins the worker and rethrows what it caught. So work must not count on the caller's
 * thread-local state.
 */
#include "platform/os/waits.h"

#include <windows.h>

#include <exception>
#include <thread>

#include "platform/os/failure.h"
#include "platform/os/handles.h"

namespace platform {
namespace {

// Until handle is signalled (none: never) or milliseconds have passed.
void WaitKeepingWindows(HANDLE handle, unsigned long milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (;;) {
        // Painting only, as during a copy; messages sent from elsewhere are answered inside
        // PeekMessage.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) DispatchMessageW(&message);
        const ULONGLONG now = GetTickCount64();
        if (now >= end) return;
        const DWORD left = milliseconds == INFINITE ? INFINITE : static_cast<DWORD>(end - now);
        if (MsgWaitForMultipleObjectsEx(handle ? 1 : 0, handle ? &handle : nullptr, left, QS_PAINT | QS_SENDMESSAGE,
                                        0) == WAIT_OBJECT_0)
            return;
    }
}

}  // namespace

void PauseKeepingWindows(unsigned long milliseconds) { WaitKeepingWindows(nullptr, milliseconds); }

void RunKeepingWindows(const std::function<void()>& work) {
    FileHandle done = OwnFile(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done) ThrowLastError(L"Create an event");
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            // An exception that left the thread's function would end the process.
            failure = std::current_exception();
        }
        // Set after a failure too, or the caller would go on waiting.
        SetEvent(done.get());
    });
    WaitKeepingWindows(done.get(), INFINITE);
    // After the join, failure can be read without a lock.
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace platform
