/*
 * Checks that a path's root is its drive, or for a network path the server and share together,
 * ending in a backslash even where the path has none.
 */
#include <gtest/gtest.h>

#include "platform/os/paths.h"
#include "platform/os/text.h"

TEST(Paths, TheRootOfADrivesPathOrAShares) {
    struct Case {
        const wchar_t* path;
        const wchar_t* root;
    } cases[] = {
        {L"C:\\Program Files\\Tool X\\", L"C:\\"},
        {L"T:\\", L"T:\\"},
        {L"\\\\server\\share\\Tool X\\", L"\\\\server\\share\\"},
        {L"\\\\server\\share\\", L"\\\\server\\share\\"},
        {L"\\\\server\\share", L"\\\\server\\share\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::RootOf(c.path), c.root) << platform::ToUtf8(c.path);
}
