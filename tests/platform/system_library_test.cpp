/*
 * Checks that SystemFunction returns a callable pointer of the requested type, and that a missing
 * library and a missing function each throw a Failure with their own system error number.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/failure.h"
#include "platform/system_library.h"

using namespace platform;

TEST(SystemFunction, GivesTheLibrarysFunctionReadyToCall) {
    const auto length = SystemFunction<decltype(lstrlenW)>(L"kernel32.dll", "lstrlenW");
    EXPECT_EQ(length(L"Brevlo"), 6);
}

TEST(SystemFunction, FailsWithTheSystemsNumberWhenTheLibraryOrTheFunctionIsMissing) {
    const struct {
        const wchar_t* library;
        const char* name;
        unsigned long number;
    } kMissing[] = {
        {L"brevlo-no-such-library.dll", "Anything", ERROR_MOD_NOT_FOUND},
        {L"kernel32.dll", "BrevloNoSuchFunction", ERROR_PROC_NOT_FOUND},
    };
    for (const auto& missing : kMissing) {
        try {
            SystemFunction(missing.library, missing.name);
            // Reached only when nothing was thrown; without it a lookup that wrongly succeeded
            // would pass unnoticed.
            ADD_FAILURE() << missing.name << " was found";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.Number(), missing.number) << missing.name;
        }
    }
}
