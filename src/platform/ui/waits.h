// Waits on a window's thread that keep its windows painted and answering what other threads and
// processes send them; input waits until they are over, so no second action starts meanwhile.
#pragma once

#include <functional>

#include "platform/os/waiting.h"

namespace platform {

void PauseKeepingWindows(unsigned long milliseconds);

// Runs work on a thread of its own and waits for it so; what it throws comes through.
void RunKeepingWindows(const std::function<void()>& work);

// While it lives, this thread waits keeping its windows painted (platform/os/waiting.h).
class KeepWindowsWhileWaiting {
public:
    KeepWindowsWhileWaiting();
    ~KeepWindowsWhileWaiting();
    KeepWindowsWhileWaiting(const KeepWindowsWhileWaiting&) = delete;
    KeepWindowsWhileWaiting& operator=(const KeepWindowsWhileWaiting&) = delete;

private:
    Waiting previous_;
};

}  // namespace platform
