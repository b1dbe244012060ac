// The two kinds of armed recovery a handler may use.
#pragma once

#include <utility>

#include "platform/os/failure.h"

namespace platform {

// Runs body; when a platform call inside it fails, the rest of body is skipped and recovery
// runs with the failure.
template <class Body, class Recovery>
void WithRecovery(Body&& body, Recovery&& recovery) {
    try {
        body();
    } catch (const Failure& failure) {
        recovery(failure);
    }
}

// Runs each statement in turn; a failing one is skipped and the next one runs.
template <class... Statements>
void SkippingFailures(Statements&&... statements) {
    (WithRecovery(std::forward<Statements>(statements), [](const Failure&) {}), ...);
}

}  // namespace platform

