// The system's own clock, under the seams of clock.h: one source file for each platform.
#pragma once

#include "platform/os/clock.h"

namespace platform {

// The local date and time now.
Date SystemNow();
// Milliseconds since the system started.
unsigned long long SystemTicks();

}  // namespace platform
