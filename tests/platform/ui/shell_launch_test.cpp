#include <windows.h>

#include <gtest/gtest.h>

#include "platform/os/failure.h"
#include "platform/ui/shell_launch.h"
#include "support/temp_folder.h"

using testing_support::TempFolder;

// ShellExecuteExW without FLAG_NO_UI would stop here on a dialog no one answers.
TEST(ShellLaunch, AMissingFileFailsWithoutAskingAnything) {
    TempFolder folder;
    try {
        platform::ShellLaunch(nullptr, L"open", folder / L"Help.txt");
        FAIL() << "opening a missing file succeeded";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.Number(), static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
    }
}
