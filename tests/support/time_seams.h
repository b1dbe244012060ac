// The clock and the pauses of the tests: seams of the platform's own, with no system behind them.
#pragma once

#include <functional>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/patience.h"

namespace testing_support {

// The time of the tests' clock (clock.h's TickSeam): moved on by every pause, each over at once,
// and by nothing else, so that patience is the same however busy the machine is; what the test
// programs start with.
class SkippedPauses {
public:
    SkippedPauses();
    // A pause of milliseconds, over at once.
    static void Skip(unsigned long milliseconds);

private:
    platform::Seam<void(unsigned long)>::Replacement pauses_;
    platform::Seam<unsigned long long()>::Replacement ticks_;
};

// Records the pauses before a change is tried again, and lets none of them wait, as
// SkippedPauses does.
class Pauses {
public:
    Pauses();
    const std::vector<unsigned long>& Each() const { return pauses_; }
    unsigned long Total() const;
    // Called after each pause with the time all of them would have taken.
    std::function<void(unsigned long total)> onPause;

private:
    std::vector<unsigned long> pauses_;
    platform::Seam<void(unsigned long)>::Replacement replacement_;
};

class FixedDate {
public:
    explicit FixedDate(platform::Date date);

private:
    platform::Seam<platform::Date()>::Replacement replacement_;
};

}  // namespace testing_support
