// How a thread waits for a moment, or for work that takes long: plainly, or, on a window's
// thread, keeping its windows painted (platform/ui/waits.h sets that up for the thread).
#pragma once

#include <functional>

namespace platform {

struct Waiting {
    std::function<void(unsigned long milliseconds)> pause;
    // Runs work and waits for it; what it throws comes through.
    std::function<void(const std::function<void()>& work)> run;
};

// This thread's way; plain until set.
Waiting& ThreadWaiting();

inline void Pause(unsigned long milliseconds) { ThreadWaiting().pause(milliseconds); }
inline void RunLong(const std::function<void()>& work) { ThreadWaiting().run(work); }

}  // namespace platform
