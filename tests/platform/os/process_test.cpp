#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/os/handles.h"
#include "support/temp_folder.h"

// Run unattended, a native crash ends with the result line and the internal error's code: no box
// of the system's, and no debugger, waits for a user who is not there.
TEST(EndOnCrash, ANativeCrashEndsWithItsLineAndCodeThirty) {
    const std::wstring crash = testing_support::TestProgram(L"crash.exe");
    ASSERT_FALSE(crash.empty());
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, &inherit, 1 << 16));
    const platform::FileHandle out(read);
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = write;
    std::wstring line = L"\"" + crash + L"\"";
    PROCESS_INFORMATION started{};
    const bool ran = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started);
    CloseHandle(write);
    ASSERT_TRUE(ran);
    const platform::WaitableHandle process(started.hProcess);
    CloseHandle(started.hThread);
    std::string said;
    char buffer[256];
    for (DWORD got = 0; ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got;) said.append(buffer, got);
    ASSERT_EQ(WaitForSingleObject(process.get(), 60000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    EXPECT_EQ(code, 30u);
    EXPECT_EQ(said, "Internal error: the program stopped on exception 0xc0000005.\r\n");
}
