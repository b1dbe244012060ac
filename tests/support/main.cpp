#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <gtest/gtest.h>

#include "platform/os/process.h"
#include "support/seams.h"

int wmain(int argc, wchar_t** argv) {
    // Plain "\n" line ends: ctest reads the test names this program lists.
    _setmode(_fileno(stdout), _O_BINARY);
    platform::ProcessSetup process;
    // No test waits for a brief lock to go for real; those that count the pauses record them.
    const testing_support::SkippedPauses noWaiting;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
