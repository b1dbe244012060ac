// An upgrade on a thread of its own, held in the middle of its copy, as a large upgrade is when a
// second job on the same program comes.
#pragma once

#include <future>
#include <thread>

#include "apply/jobs/upgrade.h"

namespace testing_support {

class HeldUpgrade {
public:
    // Returns once the copy has begun.
    explicit HeldUpgrade(apply::Request request);
    // Lets it finish, if Finish has not.
    ~HeldUpgrade();
    HeldUpgrade(const HeldUpgrade&) = delete;
    HeldUpgrade& operator=(const HeldUpgrade&) = delete;

    // Lets the copy go on and waits for the job to end.
    void Finish();

private:
    std::promise<void> copying_, release_;
    std::thread job_;
};

}  // namespace testing_support
