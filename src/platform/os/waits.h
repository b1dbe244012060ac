// Waits on a window's thread that keep its windows painted and answering what other threads and
// processes send them; input waits until they are over, so no second action starts meanwhile.
#pragma once

#include <functional>

namespace platform {

void PauseKeepingWindows(unsigned long milliseconds);

// Runs work on a thread of its own and waits for it so; what it throws comes through.
void RunKeepingWindows(const std::function<void()>& work);

}  // namespace platform
