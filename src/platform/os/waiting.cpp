/*
 * Gives each thread its own Waiting, at first a plain Sleep and a direct call.
 */
#include "platform/os/waiting.h"

#include <windows.h>

namespace platform {

Waiting& ThreadWaiting() {
    thread_local Waiting waiting{[](unsigned long milliseconds) { Sleep(milliseconds); },
                                 [](const std::function<void()>& work) { work(); }};
    return waiting;
}

}  // namespace platform
