/*
 * Tests how a failed system call becomes an exception that carries a number, a description and a
 * path, and how two wrappers carry on after one. The tests throw on purpose and compare what the
 * handler sees. WithRecovery gives up its body at the first Failure and passes it to a handler,
 * while SkippingFailures drops only the statement that failed and runs the next.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include <string>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/on_failure.h"

using namespace platform;

TEST(Failure, CarriesTheSystemNumberAndItsOwnDescription) {
    try {
        FileReader(L"C:\\no such folder\\no such file.exe");
        FAIL() << "opening a missing file succeeded";
    } catch (const Failure& failure) {
        // The folder itself is missing, so the system reports the path (3) and not the file (2).
        EXPECT_EQ(failure.Number(), static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));
        EXPECT_EQ(failure.Description(), DescribeError(ERROR_PATH_NOT_FOUND));
        EXPECT_FALSE(failure.Description().empty());
        EXPECT_NE(failure.Description().back(), L'\n');
        EXPECT_EQ(failure.Path(), L"C:\\no such folder\\no such file.exe");
    }
}

TEST(Failure, UnwrapsWin32ErrorsFromComResults) {
    try {
        ThrowResult(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), L"Save");
    } catch (const Failure& failure) {
        // HRESULT_FROM_WIN32 wraps 5 as 0x80070005, and the number expected back is the bare 5.
        EXPECT_EQ(failure.Number(), static_cast<unsigned long>(ERROR_ACCESS_DENIED));
    }
    try {
        ThrowResult(E_NOINTERFACE, L"Query");
    } catch (const Failure& failure) {
        // This code wraps no Win32 error, so it stays whole.
        EXPECT_EQ(failure.Number(), static_cast<unsigned long>(E_NOINTERFACE));
    }
}

TEST(WithRecovery, SkipsTheRestOfTheBodyAndRecovers) {
    std::vector<std::string> done;
    WithRecovery(
        [&] {
            done.push_back("before");
            ThrowError(ERROR_FILE_NOT_FOUND, L"Step");
            done.push_back("after");
        },
        [&](const Failure& failure) { done.push_back("recovered " + std::to_string(failure.Number())); });
    EXPECT_EQ(done, (std::vector<std::string>{"before", "recovered 2"}));
}

TEST(WithRecovery, LetsOtherErrorsThrough) {
    EXPECT_THROW(WithRecovery([] { throw std::logic_error("bug"); }, [](const Failure&) {}), std::logic_error);
}

TEST(SkippingFailures, RunsEveryStatementPastFailingOnes) {
    std::vector<int> done;
    SkippingFailures([&] { ThrowError(ERROR_ACCESS_DENIED, L"one"); }, [&] { done.push_back(2); },
                     [&] { ThrowError(ERROR_PATH_NOT_FOUND, L"three"); }, [&] { done.push_back(4); });
    // Statements one and three throw, yet two and four still leave their mark, in order.
    EXPECT_EQ(done, (std::vector<int>{2, 4}));
}

// A call may fail and leave the last error at 0: the failure must still say it is one.
// A failure without a reason once read "A device attached to the system is not functioning".
TEST(Failure, ALastErrorOfZeroIsAnInternalErrorNamingTheCall) {
    SetLastError(0);
    try {
        platform::ThrowLastError(L"Write", L"C:\\x");
        FAIL() << "nothing thrown";
    } catch (const platform::Failure& failure) {
        // This handler stands first so that a Failure can't be taken for the plain runtime error
        // expected below.
        ADD_FAILURE() << "a failure of the system's: " << failure.what();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Write C:\\x failed, and the system said not why");
    }
}
