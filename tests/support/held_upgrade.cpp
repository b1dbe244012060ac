/*
 * Runs an upgrade on a second thread and stops it inside its first progress call. One promise
 * serves each direction: copying_ wakes the constructor, release_ wakes the job.
 */
#include "support/held_upgrade.h"

#include <utility>

namespace testing_support {

HeldUpgrade::HeldUpgrade(apply::Request request) {
    job_ = std::thread([this, request = std::move(request)] {
        bool first = true;
        apply::Upgrade(request, {}, [&](unsigned long long, unsigned long long) {
            if (!first) return;
            first = false;
            copying_.set_value();
            release_.get_future().wait();
        });
    });
    copying_.get_future().wait();
}

HeldUpgrade::~HeldUpgrade() { Finish(); }

void HeldUpgrade::Finish() {
    // Once joined the thread is no longer joinable, so the destructor may follow Finish without
    // setting release_ twice, which would throw.
    if (!job_.joinable()) return;
    release_.set_value();
    job_.join();
}

}  // namespace testing_support
