/*
 * Replaces pauses and clocks so that tests do not wait: a pause only adds its length to a shared
 * count, which SkippedPauses also serves as the tick.
 */
#include "support/time_seams.h"

#include <atomic>

namespace testing_support {

namespace {

// Never set back, so ticks do not go backwards from one test to the next.
std::atomic<unsigned long long> skipped{0};

}  // namespace

SkippedPauses::SkippedPauses()
    : pauses_(platform::PauseSeam().Replace(Skip)),
      ticks_(platform::TickSeam().Replace([] { return skipped.load(); })) {}

void SkippedPauses::Skip(unsigned long milliseconds) { skipped += milliseconds; }

Pauses::Pauses()
    : replacement_(platform::PauseSeam().Replace([this](unsigned long milliseconds) {
          SkippedPauses::Skip(milliseconds);
          pauses_.push_back(milliseconds);
          // Total() already includes this pause: after 100 and 250, the second call gets 350.
          if (onPause) onPause(Total());
      })) {}

unsigned long Pauses::Total() const {
    unsigned long total = 0;
    for (const unsigned long pause : pauses_) total += pause;
    return total;
}

FixedDate::FixedDate(platform::Date date)
    : replacement_(platform::ClockSeam().Replace([date] { return date; })) {}

}  // namespace testing_support
