#include <gtest/gtest.h>

#include "support/time_seams.h"

int main(int argc, char** argv) {
    // No test waits for a brief lock to go for real; those that count the pauses record them.
    const testing_support::SkippedPauses noWaiting;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
