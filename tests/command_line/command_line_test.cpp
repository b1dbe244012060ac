// The command line end to end: the real program started with pipes for its output, as a
// deployment tool starts it, and the files checked on disk afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "apply/sha256.h"
#include "platform/handles.h"
#include "platform/program_lock.h"
#include "platform/text.h"
#include "support/temp_folder.h"

using testing_support::Program;
using testing_support::ReadContent;
using testing_support::TempFolder;

namespace {

// The installed program: a whole one, since a downgrade puts back only a whole program.
const std::string kVersion1 = testing_support::Program("version 1");

struct Result {
    DWORD code = 0;
    std::string out, error;
};

std::string ReadAll(HANDLE pipe) {
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read) text.append(buffer, read);
    return text;
}

// Runs the utility with arguments (quoted by the caller as a shell would), in folder.
Result RunUtility(const std::wstring& arguments, const std::wstring& folder = {}) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead, outWrite, errorRead, errorWrite;
    CreatePipe(&outRead, &outWrite, &inherit, 1 << 16);
    CreatePipe(&errorRead, &errorWrite, &inherit, 1 << 16);
    platform::FileHandle ownOutRead(outRead), ownErrorRead(errorRead);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errorRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = outWrite;
    startup.hStdError = errorWrite;
    std::wstring commandLine = L"\"" + testing_support::BuildPath(BREVLO_EXE_PATH) + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        folder.empty() ? nullptr : folder.c_str(), &startup, &process);
    CloseHandle(outWrite);
    CloseHandle(errorWrite);
    Result result;
    if (!started) {
        ADD_FAILURE() << "the utility did not start: " << platform::ToUtf8(commandLine);
        return result;
    }
    result.out = ReadAll(outRead);
    result.error = ReadAll(errorRead);
    WaitForSingleObject(process.hProcess, 120000);
    GetExitCodeProcess(process.hProcess, &result.code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return result;
}

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

class CommandLineTest : public testing::Test {
protected:
    void SetUp() override {
        program.Write(L"Tool X.exe", kVersion1);
        upgrades.Write(L"Tool_X(2.0).zup", Program("version 2"));
    }
    Result Upgrade(const std::wstring& upgrade = L"Tool_X(2.0).zup", const std::wstring& target = L"Tool X.exe") {
        return RunUtility(L"/upgrade " + Quoted(upgrades / upgrade) + L" " + Quoted(program / target));
    }
    TempFolder program, upgrades;
};

}  // namespace

TEST_F(CommandLineTest, AnUpgradeThenTheSameAgainThenADowngrade) {
    const std::wstring upgradeLog = upgrades / L"upgrade.log";
    Result result = RunUtility(L"/upgrade " + Quoted(upgrades / L"Tool_X(2.0).zup") + L" " +
                               Quoted(program / L"Tool X.exe") + L" /log " + Quoted(upgradeLog));
    EXPECT_EQ(result.code, 0u) << result.out << result.error;
    EXPECT_EQ(result.out, platform::ToUtf8(L"upgraded " + program / L"Tool X.exe" + L" (backup Tool X_old.exe)\r\n"));
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), Program("version 2"));
    EXPECT_EQ(ReadContent(program / L"Tool X_old.exe"), kVersion1);
    // The program's hashes before and after, the latter taken from the copy as it was written.
    EXPECT_NE(ReadContent(upgradeLog).find("\tdone\t-\t" + apply::Sha256Of(kVersion1) + "\t" +
                                           apply::Sha256Of(Program("version 2")) + "\r\n"),
              std::string::npos)
        << ReadContent(upgradeLog);

    // A second run changes nothing, and says so with its own code.
    result = Upgrade();
    EXPECT_EQ(result.code, 3u) << result.out;
    EXPECT_EQ(result.out, "Tool X.exe is already this upgrade. Nothing was changed, and its backup was kept.\r\n");
    EXPECT_EQ(ReadContent(program / L"Tool X_old.exe"), kVersion1);

    const std::wstring log = upgrades / L"fleet.log";
    result = RunUtility(L"/downgrade " + Quoted(program / L"Tool X.exe") + L" /log " + Quoted(log));
    EXPECT_EQ(result.code, 0u) << result.out << result.error;
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), kVersion1);
    // The history line: time, operation, program, result, reason, hashes before and after.
    const std::string line = ReadContent(log);
    EXPECT_NE(line.find("\tdowngrade\t" + platform::ToUtf8(program / L"Tool X.exe") + "\tdone\t-\t"), std::string::npos)
        << line;
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
}

TEST_F(CommandLineTest, EachRuleAndCheckRefusesWithItsTextAndChangesNothing) {
    const std::string program1 = kVersion1;
    upgrades.Write(L"(1.2)Tool_X.zup", Program("version 2"));
    upgrades.Write(L"Other(2.0).zup", Program("version 2"));
    upgrades.Write(L"Tool_X(3.0).zup", "a download cut short");
    program.Write(L"Tool X_old.exe", Program("version 0"));
    struct Case {
        const char* what;
        std::wstring arguments;
        std::string out;
    } cases[] = {
        {"no marker in the upgrade file's name",
         L"/upgrade " + Quoted(upgrades / L"(1.2)Tool_X.zup") + L" " + Quoted(program / L"Tool X.exe"),
         "You've selected the wrong file. Please choose the Upgrade File.\r\n"},
        {"another program's upgrade",
         L"/upgrade " + Quoted(upgrades / L"Other(2.0).zup") + L" " + Quoted(program / L"Tool X.exe"),
         "You cannot upgrade with selected file. Please select\r\nanother file and try again. Tool X.exe <> Other.exe\r\n"},
        {"a backup named as the program",
         L"/upgrade " + Quoted(upgrades / L"Tool_X(2.0).zup") + L" " + Quoted(program / L"Tool X_old.exe"),
         "You've selected the wrong file. Please choose the Program File.\r\n"},
        {"a damaged upgrade file",
         L"/upgrade " + Quoted(upgrades / L"Tool_X(3.0).zup") + L" " + Quoted(program / L"Tool X.exe"),
         "The upgrade file is damaged or incomplete: it is not a whole Windows program. Nothing was changed.\r\n"},
        {"a downgrade without a backup", L"/downgrade " + Quoted(upgrades / L"Tool X.exe"),
         "Backup copy of the program does not exist. Downgrade not possible.\r\n"},
    };
    upgrades.Write(L"Tool X.exe", "no backup beside it");
    for (const Case& c : cases) {
        const Result result = RunUtility(c.arguments);
        EXPECT_EQ(result.code, 2u) << c.what;
        EXPECT_EQ(result.out, c.out) << c.what;
        EXPECT_EQ(ReadContent(program / L"Tool X.exe"), program1) << c.what;
        EXPECT_EQ(ReadContent(program / L"Tool X_old.exe"), Program("version 0")) << c.what;
    }
}

// The checks of the upgrade file, as in the window: an older build is refused unless allowed.
TEST_F(CommandLineTest, AnOlderBuildIsRefusedUnlessAllowed) {
    const std::string older = ReadContent(testing_support::TestProgram(L"tiny_1_2_0_0.exe"));
    const std::string newer = ReadContent(testing_support::TestProgram(L"tiny_1_10_0_0.exe"));
    program.Write(L"Tool X.exe", newer);
    upgrades.Write(L"Tool_X(1.2).zup", older);
    const std::wstring arguments = L"/upgrade " + Quoted(upgrades / L"Tool_X(1.2).zup") + L" " +
                                   Quoted(program / L"Tool X.exe");
    Result result = RunUtility(arguments);
    EXPECT_EQ(result.code, 2u) << result.out;
    EXPECT_EQ(result.out, "The upgrade file is version 1.2.0.0, older than the installed Tool X.exe, version "
                          "1.10.0.0. Replace it anyway? No: nothing was changed (/allow-older replaces it).\r\n");
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), newer);
    result = RunUtility(arguments + L" /allow-older");
    EXPECT_EQ(result.code, 0u) << result.out;
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), older);
}

TEST_F(CommandLineTest, AWrongCommandLinePrintsTheUsage) {
    for (const std::wstring& arguments :
         {std::wstring(L"/bogus"), L"/upgrade " + Quoted(upgrades / L"Tool_X(2.0).zup"), std::wstring(L"/downgrade"),
          L"/downgrade " + Quoted(program / L"Tool X.exe") + L" /allow-older"}) {
        const Result result = RunUtility(arguments);
        EXPECT_EQ(result.code, 1u) << platform::ToUtf8(arguments);
        EXPECT_EQ(result.error.rfind("Usage:\r\n", 0), 0u) << result.error;
        EXPECT_NE(result.error.find("10 + N  failed at progress step N"), std::string::npos);
    }
    const Result help = RunUtility(L"/?");
    EXPECT_EQ(help.code, 0u);
    EXPECT_EQ(help.out.rfind("Usage:\r\n", 0), 0u) << help.out;
}

TEST_F(CommandLineTest, ALockedProgramFailsAtStepTwoAndStaysInPlace) {
    platform::FileHandle running = platform::OwnFile(CreateFileW((program / L"Tool X.exe").c_str(), GENERIC_READ,
                                                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(running);
    const Result result = Upgrade();
    running.reset();
    EXPECT_EQ(result.code, 12u) << result.out;
    EXPECT_EQ(result.out.rfind("failed at step 2: ", 0), 0u) << result.out;
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), kVersion1);
}

TEST_F(CommandLineTest, AFullDriveFailsAtStepThree) {
    if (!testing_support::HasSmallTestDrive()) GTEST_SKIP() << "no small test drive T:";
    TempFolder small(L"T:\\Tool X");
    small.Write(L"Tool X.exe", kVersion1);
    upgrades.Write(L"Tool_X(2.0).zup", Program(std::string(4 << 20, 'x')));
    const Result result = RunUtility(L"/upgrade " + Quoted(upgrades / L"Tool_X(2.0).zup") + L" " +
                                     Quoted(small / L"Tool X.exe"));
    EXPECT_EQ(result.code, 13u) << result.out;
    EXPECT_EQ(testing_support::ListNames(small.Path()), std::vector<std::wstring>{L"Tool X.exe"});
}

TEST_F(CommandLineTest, RelativeQuotedAndUnicodePaths) {
    program.Write(L"Données Outil.exe", kVersion1);
    upgrades.Write(L"Données_Outil(2.0).zup", Program("version 2"));
    // From the folder above both: relative paths with spaces, quoted.
    const std::wstring parent = program.Path().substr(0, program.Path().rfind(L'\\', program.Path().size() - 2) + 1);
    const std::wstring relativeProgram = program.Path().substr(parent.size()) + L"Données Outil.exe";
    const std::wstring relativeUpgrade = upgrades.Path().substr(parent.size()) + L"Données_Outil(2.0).zup";
    const Result result = RunUtility(L"/upgrade " + Quoted(relativeUpgrade) + L" " + Quoted(relativeProgram), parent);
    EXPECT_EQ(result.code, 0u) << result.out << result.error;
    EXPECT_EQ(ReadContent(program / L"Données Outil.exe"), Program("version 2"));
    EXPECT_EQ(ReadContent(program / L"Données Outil_old.exe"), kVersion1);
}

// A second instance on the same program waits for the first to end, then does its job.
TEST_F(CommandLineTest, ASecondInstanceWaitsForTheFirst) {
    std::promise<void> held;
    std::thread first([&] {
        platform::ProgramLock lock(program.Path(), L"Tool X.exe");
        ASSERT_TRUE(lock.Acquire(0));
        held.set_value();
        Sleep(2000);
    });
    held.get_future().wait();
    const Result result = Upgrade();
    first.join();
    EXPECT_EQ(result.code, 0u) << result.out << result.error;
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), Program("version 2"));
}
