// The command line end to end: the real program started with pipes for its output, as a
// deployment tool starts it, and the files checked on disk afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <optional>
#include <set>

#include <stdexcept>

#include "apply/jobs/crash_repair.h"
#include "apply/records/journal.h"
#include "platform/os/sha256.h"
#include "apply/jobs/upgrade.h"
#include "command_line/command_line.h"
#include "platform/os/clock.h"
#include "platform/os/files.h"
#include "platform/os/handles.h"
#include "platform/os/held_folder.h"
#include "platform/os/paths.h"
#include "platform/os/program_lock.h"
#include "platform/os/shell.h"
#include "platform/os/text.h"
#include "support/faults.h"
#include "support/names_left.h"
#include "support/held_upgrade.h"
#include "support/journals.h"
#include "support/links.h"
#include "support/other_process.h"
#include "support/rows.h"
#include "support/seams.h"
#include "support/signing.h"
#include "platform/os/job_pipe.h"
#include "support/json_reader.h"
#include "support/result_schema.h"
#include "support/temp_folder.h"
#include "support/test_drive.h"

using testing_support::Program;
using testing_support::ReadContent;
using testing_support::TempFolder;

namespace {

// What the command line says of a name that is no program's.
const std::wstring kNoProgram = L" is none to upgrade or downgrade: its name must end in .exe, and not in _old.exe as a "
                                L"backup's does. Nothing was changed.\r\n";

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

// A whole command line, the program's path first.
struct CommandLine {
    std::wstring text;
};

std::wstring UtilityLine(const std::wstring& arguments) {
    return L"\"" + testing_support::BuildPath(BREVLO_EXE_PATH) + L"\" " + arguments;
}

// The utility started with arguments (quoted by the caller as a shell would), in folder, with
// pipes for its output.
class Running {
public:
    // throughCmd: started by cmd.exe, so that its parent is not this process.
    explicit Running(const std::wstring& arguments, const std::wstring& folder = {}, bool throughCmd = false)
        : Running(CommandLine{throughCmd ? L"cmd.exe /c \"" + UtilityLine(arguments) + L"\"" : UtilityLine(arguments)},
                  folder) {}
    explicit Running(CommandLine line, const std::wstring& folder = {}) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE outRead, outWrite, errorRead, errorWrite;
        CreatePipe(&outRead, &outWrite, &inherit, 1 << 16);
        CreatePipe(&errorRead, &errorWrite, &inherit, 1 << 16);
        out_.reset(outRead);
        error_.reset(errorRead);
        SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(errorRead, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = outWrite;
        startup.hStdError = errorWrite;
        std::wstring& commandLine = line.text;
        PROCESS_INFORMATION process{};
        // Wine under load sometimes fails a start for a moment: the start is tried again.
        DWORD error = 0;
        for (int attempt = 0; attempt < 3 && !started_; ++attempt) {
            started_ = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      folder.empty() ? nullptr : folder.c_str(), &startup, &process);
            if (!started_) error = GetLastError();
        }
        CloseHandle(outWrite);
        CloseHandle(errorWrite);
        if (!started_) {
            ADD_FAILURE() << "the utility did not start (" << error << "): " << platform::ToUtf8(commandLine);
            return;
        }
        process_.reset(process.hProcess);
        CloseHandle(process.hThread);
    }
    // Reads its error output until it has said text; false when it ended first.
    bool WaitToSay(const std::string& text) {
        while (errorSoFar_.find(text) == std::string::npos) {
            char c;
            DWORD read = 0;
            if (!ReadFile(error_.get(), &c, 1, &read, nullptr) || !read) return false;
            errorSoFar_ += c;
        }
        return true;
    }
    Result Finish() {
        Result result;
        if (!started_) return result;
        result.out = ReadAll(out_.get());
        result.error = errorSoFar_ + ReadAll(error_.get());
        WaitForSingleObject(process_.get(), 120000);
        GetExitCodeProcess(process_.get(), &result.code);
        return result;
    }

private:
    platform::FileHandle out_, error_;
    platform::WaitableHandle process_;
    bool started_ = false;
    std::string errorSoFar_;
};

Result RunUtility(const std::wstring& arguments, const std::wstring& folder = {}) {
    return Running(arguments, folder).Finish();
}

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// The history line in log whose fields after its time are these, the reason left out (the last of
// tail is the SHA-256 an upgrade was pinned to, or "-"): the real
// utility keeps its records in the prefix's own folder, where another test's start may hold a
// pointer for a moment, and the reason then says how many tries a change needed.
bool HasLine(const std::string& log, const std::vector<std::string>& head, const std::vector<std::string>& tail) {
    for (size_t at = 0; at < log.size();) {
        const size_t end = log.find("\r\n", at);
        const std::string line = log.substr(at, end - at);
        at = end == std::string::npos ? log.size() : end + 2;
        std::vector<std::string> fields;
        for (size_t from = line.find('\t') + 1, to; from != 0; from = to + 1) {
            to = line.find('\t', from);
            fields.push_back(line.substr(from, to - from));
            if (to == std::string::npos) break;
        }
        if (fields.size() != head.size() + 1 + tail.size()) continue;
        if (std::equal(head.begin(), head.end(), fields.begin()) &&
            std::equal(tail.begin(), tail.end(), fields.end() - static_cast<long>(tail.size())))
            return true;
    }
    return false;
}

class CommandLineTest : public testing::Test {
protected:
    void SetUp() override {
        program.Write(L"Tool X.exe", kVersion1);
        upgrades.Write(L"Tool_X(2.0).zup", Program("version 2"));
    }
    // An upgrade to "version 2" cut off after the program became the backup, its journal with no
    // pointer to it.
    void CutAfterTheProgramBecameTheBackup() {
        DeleteFileW((program / L"Tool X.exe").c_str());
        program.Write(L"Tool X_old.exe", kVersion1);
        program.Write(L"~bum00000001.tmp", Program("version 2"));
        testing_support::WriteJournal({L"upgrade", L"01.23.10", L"09:12", program.Path(), L"Tool X.exe", L"Tool X_old.exe",
                                       L"~bum00000001.tmp", L"", std::to_wstring(Program("version 2").size()),
                                       platform::FromUtf8(platform::Sha256Of(Program("version 2")))},
                                      L"");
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
    EXPECT_TRUE(HasLine(ReadContent(upgradeLog), {"upgrade", platform::ToUtf8(program / L"Tool X.exe"), "done"},
                        {platform::Sha256Of(kVersion1), platform::Sha256Of(Program("version 2")), "-", "-", "-"}))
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
    EXPECT_TRUE(HasLine(line, {"downgrade", platform::ToUtf8(program / L"Tool X.exe"), "done"},
                        {platform::Sha256Of(Program("version 2")), platform::Sha256Of(kVersion1), "-", "-", "-"}))
        << line;
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
}

// The console companion, typed in a batch file as at a prompt: each command returns only once its
// job has ended, with the job's code in %ERRORLEVEL%, and what the job wrote passed on to the
// standard output and error in order.
TEST_F(CommandLineTest, TheConsoleCompanionWaitsForTheJobAndLeavesItsCodeInErrorlevel) {
    std::wstring companion = testing_support::BuildPath(BREVLO_EXE_PATH);
    companion.replace(companion.size() - 4, 4, L".com");
    const std::wstring upgrade = L"/upgrade " + Quoted(upgrades / L"Tool_X(2.0).zup") + L" " + Quoted(program / L"Tool X.exe");
    const std::wstring device = program / L"NUL.log";
    const std::wstring lines[] = {upgrade, upgrade + L" /json", L"/downgrade " + Quoted(program / L"Tool X.exe") +
                                                                    L" /log " + Quoted(device)};
    std::string script;
    for (const std::wstring& line : lines)
        script += platform::ToUtf8(L"@" + Quoted(companion) + L" " + line) + "\r\n@echo code=%ERRORLEVEL%\r\n";
    upgrades.Write(L"jobs.cmd", script);
    const Result result = Running(CommandLine{L"cmd.exe /c " + Quoted(upgrades / L"jobs.cmd")}).Finish();
    EXPECT_EQ(result.code, 2u) << "cmd ends with the last code it was left";
    const std::string tool = platform::ToUtf8(program / L"Tool X.exe");
    const std::string refusal = platform::ToUtf8(L"The log file " + device +
                                                 L" has the name of a device, not of a file. Nothing was changed.");
    const std::string already = "Tool X.exe is already this upgrade. Nothing was changed, and its backup was kept.";
    // The JSON object's middle is the job's; its start and its end say it was passed on whole.
    ASSERT_EQ(result.out.rfind("upgraded " + tool + " (backup Tool X_old.exe)\r\ncode=0\r\n{\"operation\": \"upgrade\"", 0), 0u)
        << result.out;
    EXPECT_NE(result.out.find(already + "\", \"step\": null"), std::string::npos) << result.out;
    const std::string end = "\"plan\": null}\r\ncode=3\r\n" + refusal + "\r\ncode=2\r\n";
    ASSERT_GE(result.out.size(), end.size());
    EXPECT_EQ(result.out.substr(result.out.size() - end.size()), end) << result.out;
    EXPECT_EQ(result.error, refusal + "\r\n");
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), Program("version 2"));
}

// Every option the usage lists is told of where users read: the README and the download's
// ReadMe.txt.
TEST(CommandLineWords, EveryOptionOfTheUsageIsInTheReadmeAndTheDownloadsReadMe) {
    const std::string usage = platform::ToUtf8(command_line::Usage());
    const auto inOption = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '?'; };
    // The option that begins at text[at], "/" and all; empty when none does.
    const auto optionAt = [&](const std::string& text, size_t at) {
        size_t end = at + 1;
        while (end < text.size() && inOption(text[end])) ++end;
        return end > at + 1 ? text.substr(at, end - at) : std::string();
    };
    const auto has = [&](const std::string& text, const std::string& option) {
        for (size_t at = text.find(option); at != std::string::npos; at = text.find(option, at + 1))
            if (optionAt(text, at) == option) return true;
        return false;
    };
    std::set<std::string> options;
    for (size_t at = usage.find('/'); at != std::string::npos; at = usage.find('/', at + 1))
        if (!optionAt(usage, at).empty()) options.insert(optionAt(usage, at));
    ASSERT_GE(options.size(), 10u) << usage;
    const std::wstring source = testing_support::BuildPath(BREVLO_SOURCE_DIR);
    for (const wchar_t* file : {L"\\README.md", L"\\res\\ReadMe.txt"}) {
        const std::string text = ReadContent(source + file);
        ASSERT_FALSE(text.empty()) << platform::ToUtf8(file);
        for (const std::string& option : options)
            EXPECT_TRUE(has(text, option)) << option << " is not in " << platform::ToUtf8(file);
    }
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
         platform::ToUtf8(L"The upgrade file " + upgrades / L"(1.2)Tool_X.zup" +
                          L" is none: its name must end in .zup, and begin with the program's name, its spaces written "
                          L"as _ (Tool_X(2.0).zup for Tool X.exe). Nothing was changed.\r\n")},
        {"another program's upgrade",
         L"/upgrade " + Quoted(upgrades / L"Other(2.0).zup") + L" " + Quoted(program / L"Tool X.exe"),
         platform::ToUtf8(L"The upgrade file " + upgrades / L"Other(2.0).zup" + L" is for Other.exe, not for " +
                          program / L"Tool X.exe" + L". Nothing was changed.\r\n")},
        {"a backup named as the program",
         L"/upgrade " + Quoted(upgrades / L"Tool_X(2.0).zup") + L" " + Quoted(program / L"Tool X_old.exe"),
         platform::ToUtf8(L"The program file " + program / L"Tool X_old.exe" + kNoProgram)},
        {"a damaged upgrade file",
         L"/upgrade " + Quoted(upgrades / L"Tool_X(3.0).zup") + L" " + Quoted(program / L"Tool X.exe"),
         "The upgrade file is damaged or incomplete: it is not a whole Windows program. Nothing was changed.\r\n"},
        {"a downgrade without a backup", L"/downgrade " + Quoted(upgrades / L"Tool X.exe"),
         platform::ToUtf8(L"There is no backup " + upgrades / L"Tool X_old.exe" + L" to put back: " +
                          upgrades / L"Tool X.exe" + L" cannot be downgraded. Nothing was changed.\r\n")},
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
    for (const char* code : {"\r\n  4       in use: try again later", "\r\n  5       needs administrator rights",
                             "\r\n  1618    in use: try again later"})
        EXPECT_NE(help.out.find(code), std::string::npos) << code;
    // The program itself ends with the Windows Installer's codes when asked: a wrong command
    // line, and a refusal.
    EXPECT_EQ(RunUtility(L"/bogus /exit-codes msi").code, 1639u);
    EXPECT_EQ(RunUtility(L"/downgrade " + Quoted(program / L"Missing.exe") + L" /exit-codes msi").code, 1603u);
}

// A program that runs, or that another program keeps open, is refused before anything changes,
// with its own code: a deployment tool tries such a host again later.
TEST_F(CommandLineTest, AProgramInUseEndsWithCodeFourAndNothingChanged) {
    const std::wstring programPath = program / L"Tool X.exe";
    const std::string inUse =
        platform::ToUtf8(programPath + L" is in use. Close it, then run the command again. Nothing was changed.\r\n");
    for (const bool runs : {true, false}) {
        SCOPED_TRACE(runs ? "the program runs" : "another program keeps it open");
        program.Write(L"Tool X.exe", kVersion1);
        Result result;
        std::string before;
        {
            const testing_support::OtherProcess other =
                runs ? testing_support::OtherProcess::Running(programPath) : testing_support::OtherProcess::Holding(programPath);
            before = ReadContent(programPath);
            result = Upgrade();
        }
        EXPECT_EQ(result.code, 4u) << result.out << result.error;
        EXPECT_EQ(result.out, inUse);
        EXPECT_EQ(ReadContent(programPath), before);
        EXPECT_EQ(testing_support::NamesLeft(program.Path()), std::vector<std::wstring>{L"Tool X.exe"}) << "no file of ours left";
    }
}

// What only Windows shows, through the fault layer: a running program could be renamed, yet the
// job is refused before it changes anything; a folder the user may not change ends with code 5;
// a scanner's brief lock is waited out, and the log says how many tries it took.
TEST_F(CommandLineTest, WhatOnlyWindowsShowsEndsWithItsOwnCodeAndLine) {
    const TempFolder appData;
    const testing_support::ShellFolders folders(
        {{platform::kLocalAppDataFolder, platform::WithoutTrailingSlash(appData.Path())}});
    const std::wstring programPath = program / L"Tool X.exe", log = upgrades / L"upgrade.log";
    struct Case {
        const char* what;
        std::function<void(testing_support::WindowsAsItIs&)> arrange;
        int code;
        std::wstring out;
        std::string logged;               // the reason in the /log line
    } cases[] = {
        {"the program runs", [&](testing_support::WindowsAsItIs& windows) { windows.Running(programPath); }, 4,
         programPath + L" is in use. Close it, then run the command again. Nothing was changed.",
         "\trefused\t" + platform::ToUtf8(programPath) + " is in use."},
        {"no rights in the program's folder",
         [&](testing_support::WindowsAsItIs& windows) { windows.NoRights(program.Path()); }, 5,
         L"Changing " + platform::WithoutTrailingSlash(program.Path()) +
             L" needs administrator rights. Run the command from an elevated prompt, or as the system account. "
             L"Nothing was changed.",
         "\trefused\tChanging "},
        {"a scanner holds the previous backup for its first two tries",
         [&](testing_support::WindowsAsItIs& windows) { windows.Scanned(program / L"Tool X_old.exe", 2); }, 0,
         L"upgraded " + programPath + L" (backup Tool X_old.exe)", "\tdone\topening Tool X_old.exe needed 3 tries\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW(log.c_str());
        program.Write(L"Tool X.exe", kVersion1);
        program.Write(L"Tool X_old.exe", Program("version 0"));
        std::wstring out, error;
        int code = 0;
        {
            testing_support::WindowsAsItIs windows;
            c.arrange(windows);
            code = command_line::Run({L"/upgrade", upgrades / L"Tool_X(2.0).zup", programPath, L"/log", log},
                                     [&](const std::wstring& line) { out += line; },
                                     [&](const std::wstring& line) { error += line; });
        }
        EXPECT_EQ(code, c.code) << platform::ToUtf8(out + error);
        EXPECT_EQ(platform::ToUtf8(out), platform::ToUtf8(c.out));
        EXPECT_EQ(testing_support::NamesLeft(program.Path()), (std::vector<std::wstring>{L"Tool X.exe", L"Tool X_old.exe"}))
            << "no file of ours left";
        EXPECT_EQ(ReadContent(programPath), c.code == 0 ? Program("version 2") : kVersion1);
        EXPECT_NE(ReadContent(log).find(c.logged), std::string::npos) << ReadContent(log);
    }
}

// An unchangeable folder, made so from the host as no rights make it on Windows.
TEST_F(CommandLineTest, AFolderTheUserMayNotChangeEndsWithCodeFive) {
    Result result;
    {
        const testing_support::UnchangeableFolder unchangeable(program.Path());
        if (!unchangeable.Made()) GTEST_SKIP() << unchangeable.kWhyNot;
        result = Upgrade();
    }
    EXPECT_EQ(result.code, 5u) << result.out << result.error;
    EXPECT_EQ(result.out, platform::ToUtf8(L"Changing " + platform::WithoutTrailingSlash(program.Path()) +
                                           L" needs administrator rights. Run the command from an elevated prompt, or "
                                           L"as the system account. Nothing was changed.\r\n"));
    EXPECT_EQ(testing_support::NamesLeft(program.Path()), std::vector<std::wstring>{L"Tool X.exe"});
}

// Another program holds the previous backup, for real, until the job is seen waiting for it (its
// first pause): the job tries again, and the log says how many tries opening it needed.
TEST_F(CommandLineTest, ABackupHeldForAMomentIsWaitedFor) {
    program.Write(L"Tool X_old.exe", Program("version 0"));
    const std::wstring log = upgrades / L"upgrade.log";
    std::optional<testing_support::OtherProcess> holder(testing_support::OtherProcess::Holding(program / L"Tool X_old.exe"));
    testing_support::Pauses pauses;
    pauses.onPause = [&](unsigned long) { holder.reset(); };
    std::wstring out, error;
    const int code = command_line::Run(
        {L"/upgrade", upgrades / L"Tool_X(2.0).zup", program / L"Tool X.exe", L"/log", log},
        [&](const std::wstring& line) { out += line; }, [&](const std::wstring& line) { error += line; });
    ASSERT_FALSE(pauses.Each().empty()) << "the job never met the holder";
    EXPECT_EQ(code, 0) << platform::ToUtf8(out + error);
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), Program("version 2"));
    EXPECT_EQ(ReadContent(program / L"Tool X_old.exe"), kVersion1);
    const std::string line = ReadContent(log);
    const std::string said = "\tdone\topening Tool X_old.exe needed ";
    const size_t tries = line.find(said);
    ASSERT_NE(tries, std::string::npos) << line;
    // Met at least once: the holder's handle may go a moment after its process is seen ended.
    EXPECT_GT(std::stoi(line.substr(tries + said.size())), 1) << line;
}

// The publisher's rule on the command line: a refusal is code 2 with its words; a valid signature
// of another publisher passes with /allow-other-publisher, a broken one never.
TEST_F(CommandLineTest, ASignedProgramTakesOnlyItsPublishersUpgrade) {
    if (!testing_support::CanSign()) GTEST_SKIP() << "signing needs a Linux host with openssl and osslsigncode";
    for (const testing_support::PublisherCase& c : testing_support::PublisherCases()) {
        SCOPED_TRACE(c.what);
        DeleteFileW((program / L"Tool X_old.exe").c_str());
        testing_support::WriteSigned(program / L"Tool X.exe", kVersion1, c.program);
        testing_support::WriteSigned(upgrades / L"Tool_X(2.0).zup", Program("version 2"), c.upgrade,
                                     c.changedAfterSigning);
        const std::string before = ReadContent(program / L"Tool X.exe");
        const Result result = RunUtility(L"/upgrade " + Quoted(upgrades / L"Tool_X(2.0).zup") + L" " +
                                         Quoted(program / L"Tool X.exe") +
                                         (c.otherPublisher ? L" /allow-other-publisher" : L""));
        if (c.refusal.empty()) {
            EXPECT_EQ(result.code, 0u) << result.out << result.error;
            EXPECT_EQ(ReadContent(program / L"Tool X.exe"), ReadContent(upgrades / L"Tool_X(2.0).zup"));
        } else {
            EXPECT_EQ(result.code, 2u) << result.out << result.error;
            EXPECT_EQ(result.out, platform::ToUtf8(c.refusal + L"\r\n"));
            EXPECT_EQ(ReadContent(program / L"Tool X.exe"), before);
            EXPECT_EQ(testing_support::NamesLeft(program.Path()), std::vector<std::wstring>{L"Tool X.exe"});
        }
    }
}

// The history line names who signed the program before and after.
TEST_F(CommandLineTest, TheHistoryLineNamesTheSignersBeforeAndAfter) {
    if (!testing_support::CanSign()) GTEST_SKIP() << "signing needs a Linux host with openssl and osslsigncode";
    const std::wstring log = upgrades / L"upgrade.log";
    testing_support::WriteSigned(program / L"Tool X.exe", kVersion1, testing_support::Signer::PublisherA);
    testing_support::WriteSigned(upgrades / L"Tool_X(2.0).zup", Program("version 2"),
                                 testing_support::Signer::PublisherB);
    const Result result = RunUtility(L"/upgrade " + Quoted(upgrades / L"Tool_X(2.0).zup") + L" " +
                                     Quoted(program / L"Tool X.exe") + L" /allow-other-publisher /log " + Quoted(log));
    EXPECT_EQ(result.code, 0u) << result.out << result.error;
    const std::string signers = "\t" + platform::ToUtf8(testing_support::SignerName(testing_support::Signer::PublisherA)) +
                                "\t" + platform::ToUtf8(testing_support::SignerName(testing_support::Signer::PublisherB)) +
                                "\t-\r\n";
    EXPECT_NE(ReadContent(log).find(signers), std::string::npos) << ReadContent(log);
}

TEST_F(CommandLineTest, AFullDriveFailsAtStepThree) {
    if (!testing_support::HasSmallTestDrive()) GTEST_SKIP() << "no small test drive T:";
    TempFolder small(L"T:\\Tool X");
    small.Write(L"Tool X.exe", kVersion1);
    upgrades.Write(L"Tool_X(2.0).zup", Program(std::string(4 << 20, 'x')));
    const Result result = RunUtility(L"/upgrade " + Quoted(upgrades / L"Tool_X(2.0).zup") + L" " +
                                     Quoted(small / L"Tool X.exe"));
    EXPECT_EQ(result.code, 13u) << result.out;
    EXPECT_EQ(testing_support::NamesLeft(small.Path()), std::vector<std::wstring>{L"Tool X.exe"});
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

// A second instance on the same program waits for the first to end, then does its job: the first
// lets go only once the second says it waits.
TEST_F(CommandLineTest, ASecondInstanceWaitsForTheFirst) {
    std::optional<platform::ProgramLock> first(std::in_place, program.Path(), apply::LockName(L"Tool X.exe"));
    ASSERT_TRUE(first->Acquire(0));
    Running second(L"/upgrade " + Quoted(upgrades / L"Tool_X(2.0).zup") + L" " + Quoted(program / L"Tool X.exe"));
    const bool waited = second.WaitToSay("is running; waiting up to 30 seconds for it to end.");
    first.reset();
    const Result result = second.Finish();
    ASSERT_TRUE(waited) << "the second instance never said it waits: " << result.error;
    EXPECT_EQ(result.code, 0u) << result.out << result.error;
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), Program("version 2"));
}

// The command changes exactly the files it names, or refuses, naming what is wrong.
TEST_F(CommandLineTest, ANameThatIsNoProgramsOrNoFileIsRefusedByName) {
    program.Write(L"Tool X.exe.bak", "a copy");
    program.Write(L"Tool X.exe.old", "a copy");
    program.Write(L"Tool X.exe.exe", "a copy");
    const TempFolder elsewhere;
    elsewhere.MakeFolder(L"Tool X.exe");
    elsewhere.MakeFolder(L"Tool_X(3.0).zup");
    const std::wstring zup = Quoted(upgrades / L"Tool_X(2.0).zup");
    const auto wrongProgram = [&](const std::wstring& path) { return platform::ToUtf8(L"The program file " + path + kNoProgram); };
    const auto sentence = [](const std::wstring& what, const std::wstring& path, const wchar_t* is) {
        return platform::ToUtf8(L"The " + what + L" " + path + is + L" Nothing was changed.\r\n");
    };
    struct Case {
        const char* what;
        std::wstring arguments;
        std::string out;
    } cases[] = {
        {"a .bak copy", L"/upgrade " + zup + L" " + Quoted(program / L"Tool X.exe.bak"),
         wrongProgram(program / L"Tool X.exe.bak")},
        {"an .old copy", L"/downgrade " + Quoted(program / L"Tool X.exe.old"), wrongProgram(program / L"Tool X.exe.old")},
        {"a name the upgrade would not replace itself", L"/upgrade " + zup + L" " + Quoted(program / L"Tool X.exe.exe"),
         wrongProgram(program / L"Tool X.exe.exe")},
        {"a folder as the program", L"/upgrade " + zup + L" " + Quoted(elsewhere / L"Tool X.exe"),
         sentence(L"program file", elsewhere / L"Tool X.exe", L" is a folder, not a file.")},
        {"a folder to downgrade", L"/downgrade " + Quoted(elsewhere / L"Tool X.exe"),
         sentence(L"program file", elsewhere / L"Tool X.exe", L" is a folder, not a file.")},
        {"a missing program", L"/upgrade " + zup + L" " + Quoted(upgrades / L"Tool X.exe"),
         sentence(L"program file", upgrades / L"Tool X.exe", L" does not exist.")},
        {"a missing program to downgrade", L"/downgrade " + Quoted(upgrades / L"Tool X.exe"),
         sentence(L"program file", upgrades / L"Tool X.exe", L" does not exist.")},
        {"a missing upgrade file",
         L"/upgrade " + Quoted(upgrades / L"Tool_X(9.0).zup") + L" " + Quoted(program / L"Tool X.exe"),
         sentence(L"upgrade file", upgrades / L"Tool_X(9.0).zup", L" does not exist.")},
        {"a folder as the upgrade file",
         L"/upgrade " + Quoted(elsewhere / L"Tool_X(3.0).zup") + L" " + Quoted(program / L"Tool X.exe"),
         sentence(L"upgrade file", elsewhere / L"Tool_X(3.0).zup", L" is a folder, not a file.")},
    };
    for (const Case& c : cases) {
        const auto before = testing_support::NamesLeft(program.Path());
        const Result result = RunUtility(c.arguments);
        EXPECT_EQ(result.code, 2u) << c.what;
        EXPECT_EQ(result.out, c.out) << c.what;
        EXPECT_EQ(testing_support::NamesLeft(program.Path()), before) << c.what;
        EXPECT_EQ(ReadContent(program / L"Tool X.exe"), kVersion1) << c.what;
    }
}

// Typed in any letter case, the files keep the names the folder gives them; "_old" inside a
// name does not make it a backup.
TEST_F(CommandLineTest, TheJobNamesItsFilesAsTheFolderSpellsThem) {
    Result result = RunUtility(L"/upgrade " + Quoted(upgrades / L"TOOL_X(2.0).ZUP") + L" " +
                               Quoted(program / L"TOOL X.EXE"));
    EXPECT_EQ(result.code, 0u) << result.out;
    EXPECT_EQ(result.out, platform::ToUtf8(L"upgraded " + program / L"Tool X.exe" + L" (backup Tool X_old.exe)\r\n"));
    EXPECT_EQ(testing_support::NamesLeft(program.Path()), (std::vector<std::wstring>{L"Tool X.exe", L"Tool X_old.exe"}));
    result = RunUtility(L"/downgrade " + Quoted(program / L"tool x.exe"));
    EXPECT_EQ(result.code, 0u) << result.out;
    const std::wstring dated = L"Tool X" + platform::TodayMmDdYy() + L".exe";
    EXPECT_EQ(testing_support::NamesLeft(program.Path()), (std::vector<std::wstring>{L"Tool X.exe", dated}));
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), kVersion1);

    program.Write(L"Gold_oldies.exe", Program("version 2"));
    program.Write(L"Gold_oldies_old.exe", kVersion1);
    result = RunUtility(L"/downgrade " + Quoted(program / L"Gold_oldies.exe"));
    EXPECT_EQ(result.code, 0u) << result.out;
    EXPECT_EQ(ReadContent(program / L"Gold_oldies.exe"), kVersion1);
}

// A downgrade puts back only what the upgrade would have accepted.
TEST_F(CommandLineTest, ADowngradeToABackupThatIsNoWholeProgramIsRefused) {
    const std::wstring backup = program / L"Tool X_old.exe";
    const std::wstring x86 = testing_support::TestProgram(L"tiny_x86.exe");
    const std::string damaged = platform::ToUtf8(
        L"The backup " + backup + L" is damaged or incomplete: it is not a whole Windows program. Nothing was changed.\r\n");
    struct Case {
        const char* what;
        std::string content;
        std::string out;
    } cases[] = {
        {"empty", "", damaged},
        {"text", "not a program", damaged},
        {"another processor's", x86.empty() ? std::string() : ReadContent(x86),
         platform::ToUtf8(L"The backup " + backup +
                          L" is built for another kind of processor than the installed program. Nothing was "
                          L"changed.\r\n")},
    };
    for (const Case& c : cases) {
        if (std::string(c.what) == "another processor's" && x86.empty()) continue;  // no x86 compiler here
        program.Write(L"Tool X_old.exe", c.content);
        const Result result = RunUtility(L"/downgrade " + Quoted(program / L"Tool X.exe"));
        EXPECT_EQ(result.code, 2u) << c.what;
        EXPECT_EQ(result.out, c.out) << c.what;
        EXPECT_EQ(ReadContent(program / L"Tool X.exe"), kVersion1) << c.what;
        EXPECT_EQ(ReadContent(backup), c.content) << c.what;
        EXPECT_EQ(testing_support::NamesLeft(program.Path()),
                  (std::vector<std::wstring>{L"Tool X.exe", L"Tool X_old.exe"}))
            << c.what;
    }
}

// The history line must never land in a file the job changes or reads, by any of its names.
TEST_F(CommandLineTest, ALogThatIsOneOfTheJobsFilesIsAUsageErrorWithNothingWritten) {
    program.Write(L"Tool X_old.exe", Program("version 0"));
    wchar_t shortName[MAX_PATH] = L"";
    GetShortPathNameW((program / L"Tool X.exe").c_str(), shortName, MAX_PATH);
    const std::wstring zup = upgrades / L"Tool_X(2.0).zup";
    const std::wstring upgrade = L"/upgrade " + Quoted(zup) + L" " + Quoted(program / L"Tool X.exe");
    const std::wstring downgrade = L"/downgrade " + Quoted(program / L"Tool X.exe");
    struct Case {
        const char* what;
        std::wstring arguments;
    } cases[] = {
        {"the program", upgrade + L" /log " + Quoted(program / L"Tool X.exe")},
        {"the program in other letters", downgrade + L" /log " + Quoted(program / L"TOOL X.EXE")},
        {"the program by its short name", downgrade + L" /log " + Quoted(shortName)},
        {"the backup", upgrade + L" /log " + Quoted(program / L"tool x_OLD.exe")},
        {"the upgrade file", upgrade + L" /log " + Quoted(zup)},
        {"the upgrade file by another path",
         upgrade + L" /log " + Quoted(testing_support::OtherSpelling(upgrades.Path()) + L"Tool_X(2.0).zup")},
        {"a dated copy", downgrade + L" /log " + Quoted(program / (L"Tool X" + platform::TodayMmDdYy() + L".exe"))},
        {"a file of ours", upgrade + L" /log " + Quoted(program / L"~bum0000abcd.tmp")},
    };
    for (const Case& c : cases) {
        const Result result = RunUtility(c.arguments);
        EXPECT_EQ(result.code, 1u) << c.what;
        EXPECT_EQ(result.error.rfind("The log file cannot be one of the files the job changes.\r\nUsage:", 0), 0u)
            << c.what << ": " << result.error;
        EXPECT_EQ(testing_support::NamesLeft(program.Path()),
                  (std::vector<std::wstring>{L"Tool X.exe", L"Tool X_old.exe"}))
            << c.what;
        EXPECT_EQ(ReadContent(program / L"Tool X.exe"), kVersion1) << c.what;
        EXPECT_EQ(ReadContent(program / L"Tool X_old.exe"), Program("version 0")) << c.what;
        EXPECT_EQ(ReadContent(zup), Program("version 2")) << c.what;
    }
    const Result twice = RunUtility(upgrade + L" /log " + Quoted(upgrades / L"a.log") + L" /log " +
                                    Quoted(upgrades / L"b.log"));
    EXPECT_EQ(twice.code, 1u);
    EXPECT_EQ(twice.error.rfind("Usage:\r\n", 0), 0u) << twice.error;
    EXPECT_FALSE(testing_support::Exists(upgrades / L"a.log"));
}

// The same program through another path to its folder meets the same lock: the second job waits
// for the first, then replaces what the first made, and its line tells what it replaced.
TEST_F(CommandLineTest, AJobThroughAnotherPathWaitsForTheFirstAndLogsWhatItReplaced) {
    upgrades.Write(L"Tool_X(3.0).zup", Program("version 3"));
    apply::Request request;
    request.programFolder = program.Path();
    request.baseName = L"Tool X";
    request.upgradeFile = upgrades / L"Tool_X(2.0).zup";
    testing_support::HeldUpgrade first(request);
    const std::wstring other = testing_support::OtherSpelling(program.Path());
    const std::wstring log = upgrades / L"second.log";
    Running second(L"/upgrade " + Quoted(upgrades / L"Tool_X(3.0).zup") + L" " + Quoted(other + L"Tool X.exe") +
                   L" /log " + Quoted(log));
    const bool waited = second.WaitToSay("is running; waiting up to 30 seconds for it to end.");
    first.Finish();
    const Result result = second.Finish();
    EXPECT_TRUE(waited) << result.error;
    EXPECT_EQ(result.code, 0u) << result.out << result.error;
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), Program("version 3"));
    EXPECT_EQ(ReadContent(program / L"Tool X_old.exe"), Program("version 2"));
    EXPECT_EQ(testing_support::NamesLeft(program.Path()), (std::vector<std::wstring>{L"Tool X.exe", L"Tool X_old.exe"}));
    EXPECT_TRUE(HasLine(ReadContent(log), {"upgrade", platform::ToUtf8(other + L"Tool X.exe"), "done"},
                        {platform::Sha256Of(Program("version 2")), platform::Sha256Of(Program("version 3")), "-", "-", "-"}))
        << ReadContent(log);
}

// A journal beside the program that names anything but its own files is never acted on: the job
// stops with the code for an earlier job not repaired, never one that means success.
TEST_F(CommandLineTest, AForgedJournalBesideTheProgramStopsTheJobWithNothingChanged) {
    program.Write(L"Tool X_old.exe", Program("version 0"));
    const std::wstring journal = program / apply::JournalName(L"Tool X.exe");
    testing_support::WriteContent(
        journal, testing_support::ForgedUpgradeJournal("12x"));
    const Result result = RunUtility(L"/downgrade " + Quoted(program / L"Tool X.exe"));
    EXPECT_EQ(result.code, 21u) << result.out << result.error;
    const std::wstring kept = testing_support::KeptJournal(program.Path());
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(result.out, platform::ToUtf8(L"A record of an interrupted upgrade or downgrade was found, but it is "
                                           L"damaged, so nothing was done with it: " +
                                           kept + L"\r\n"));
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), kVersion1);
    EXPECT_EQ(ReadContent(program / L"Tool X_old.exe"), Program("version 0"));
    EXPECT_FALSE(testing_support::Exists(journal));
    EXPECT_EQ(ReadContent(kept), testing_support::ForgedUpgradeJournal("12x"));
}

// A job cut between its renames, on a drive that is gone at the next start: its pointer is kept
// and no other job is held back; once the drive is back, the job is finished.
TEST_F(CommandLineTest, AJobOnADriveThatIsGoneWaitsForTheDriveAndHoldsNoOtherBack) {
    const TempFolder behind, appData;
    testing_support::TestDrive drive(L'U', behind.Path());
    if (!drive.Map()) GTEST_SKIP() << "this system cannot map a test drive";
    const testing_support::ShellFolders folders({{platform::kLocalAppDataFolder, platform::WithoutTrailingSlash(appData.Path())}});
    const std::wstring user = platform::UserDataFolder();
    const TempFolder cut(drive.Root() + L"Tool X");
    cut.Write(L"Tool X_old.exe", Program("v1"));
    cut.Write(L"~bum00000001.tmp", Program("v2"));
    testing_support::WriteJournal({L"upgrade", L"01.23.10", L"09:12", cut.Path(), L"Tool X.exe", L"Tool X_old.exe",
                                   L"~bum00000001.tmp", L"", std::to_wstring(Program("v2").size()), platform::FromUtf8(platform::Sha256Of(Program("v2")))},
                                  user);
    ASSERT_TRUE(drive.Unmap());
    program.Write(L"Tool X_old.exe", Program("version 0"));
    std::wstring out, error;
    const auto run = [&](const std::vector<std::wstring>& args) {
        out.clear();
        error.clear();
        return command_line::Run(
            args, [&](const std::wstring& line) { out += line; }, [&](const std::wstring& line) { error += line; });
    };
    EXPECT_EQ(run({L"/downgrade", program / L"Tool X.exe"}), 0) << platform::ToUtf8(out);
    const std::wstring interrupted = L"An upgrade of " + cut.Path() + L"Tool X.exe was interrupted on 01.23.10 at 09:12. ";
    EXPECT_EQ(error, interrupted + L"Its folder cannot be reached now; it will be repaired when it can.");
    EXPECT_EQ(testing_support::PointerFiles(user).size(), 1u);

    ASSERT_TRUE(drive.Map());
    EXPECT_EQ(apply::RecoverInterruptedJobs(user),
              interrupted + L"It has been finished: Tool X.exe is the new version, and Tool X_old.exe the previous one.");
    EXPECT_EQ(ReadContent(cut / L"Tool X.exe"), Program("v2"));
    EXPECT_EQ(ReadContent(cut / L"Tool X_old.exe"), Program("v1"));
    EXPECT_FALSE(testing_support::JournalLeft(cut.Path(), L"Tool X.exe", user));
}

// What no rule foresaw ends with its own code and words, never a code that means success.
TEST(CommandLineRun, AnErrorThatIsNoKnownFailureEndsWithTheInternalErrorCode) {
    std::wstring said;
    const int code = command_line::Run(
        {L"/?"}, [](const std::wstring&) -> void { throw std::length_error("the output broke"); },
        [&](const std::wstring& line) { said += line; });
    EXPECT_EQ(code, 30);
    EXPECT_EQ(said, L"Internal error: the output broke.");
}

// Two failures in a row: the upgrade cannot take the program's name, and the program cannot go
// back under it. The line says where the program is, the code is 20, and the next start finishes
// the job.
TEST_F(CommandLineTest, ARenameThatFailsAndItsUndoTooEndWithCodeTwentyAndTheNextStartMendsIt) {
    const TempFolder appData;
    const testing_support::ShellFolders folders(
        {{platform::kLocalAppDataFolder, platform::WithoutTrailingSlash(appData.Path())}});
    std::wstring out, error;
    int code = 0;
    {
        const std::wstring programPath = program / L"Tool X.exe";
        const testing_support::FailChangesWhere fail(
            [&](const platform::FileChange& change) {
                return change.kind == platform::FileChange::Kind::Rename && platform::EqualsNoCase(change.target, programPath);
            },
            ERROR_ACCESS_DENIED);
        code = command_line::Run(
            {L"/upgrade", upgrades / L"Tool_X(2.0).zup", programPath}, [&](const std::wstring& line) { out += line; },
            [&](const std::wstring& line) { error += line; });
    }
    EXPECT_EQ(code, 20) << platform::ToUtf8(out);
    EXPECT_EQ(out, L"failed at step 3: " + platform::DescribeError(ERROR_ACCESS_DENIED) +
                       L" (5); the program could not be put back under its name: it is now " + program /
                       L"Tool X_old.exe");
    EXPECT_FALSE(testing_support::Exists(program / L"Tool X.exe"));
    const std::wstring repaired = apply::RecoverInterruptedJobs(platform::UserDataFolder()).value_or(L"");
    EXPECT_NE(repaired.find(L"It has been finished: Tool X.exe is the new version"), std::wstring::npos)
        << platform::ToUtf8(repaired);
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), Program("version 2"));
    EXPECT_EQ(ReadContent(program / L"Tool X_old.exe"), kVersion1);
}

// A Linux process, which no share mode binds, replaces the upgrade file with an unsigned program
// once the utility has closed it for the Kth time, for each K in turn: the utility installs the
// signed upgrade it checked, or refuses with nothing changed, and never installs the other file.
TEST_F(CommandLineTest, AnUpgradeFileReplacedFromOutsideIsNeverInstalledUnchecked) {
    if (!testing_support::CanSign()) GTEST_SKIP() << "signing needs a Linux host with openssl and osslsigncode";
    if (!testing_support::RunOnHost("command -v inotifywait >/dev/null", {}))
        GTEST_SKIP() << "watching the file needs inotifywait on a Linux host";
    const TempFolder swaps;
    testing_support::WriteSigned(swaps / L"checked", Program("version 2"), testing_support::Signer::PublisherA);
    testing_support::WriteContent(swaps / L"planted", Program("planted"));
    const std::string checked = ReadContent(swaps / L"checked");
    const std::wstring upgrade = upgrades / L"Tool_X(2.0).zup";
    const auto host = [](const std::wstring& path) { return testing_support::UnixName(path).value_or(""); };
    // More than every close of the file by the selection, the checks and the copy together.
    for (int k = 1; k <= 12; ++k) {
        SCOPED_TRACE("replaced after close " + std::to_string(k));
        DeleteFileW((program / L"Tool X_old.exe").c_str());
        testing_support::WriteSigned(program / L"Tool X.exe", kVersion1, testing_support::Signer::PublisherA);
        testing_support::WriteContent(upgrade, checked);
        const std::string before = ReadContent(program / L"Tool X.exe");
        ASSERT_TRUE(testing_support::RunOnHost(
            "(stdbuf -oL inotifywait -m -e close_nowrite --format x \"$2\" 2>\"$3.log\" </dev/null & echo $! >\"$3.pid\"; "
            "wait) | (n=0; while read -r _; do n=$((n+1)); if [ \"$n\" -eq \"$4\" ]; then "
            "cp \"$1\" \"$2.new\" && mv -f \"$2.new\" \"$2\"; break; fi; done) >/dev/null 2>&1 &\n"
            "until grep -q established \"$3.log\" 2>/dev/null; do sleep 0.01; done",
            {host(swaps / L"planted"), host(upgrade), host(swaps / L"watch"), std::to_string(k)}));
        const Result result = Upgrade();
        testing_support::RunOnHost("kill $(cat \"$1.pid\") 2>/dev/null; true", {host(swaps / L"watch")});
        const std::string installed = ReadContent(program / L"Tool X.exe");
        EXPECT_NE(installed, Program("planted")) << "the unchecked file was installed";
        if (result.code == 0) {
            EXPECT_EQ(installed, checked);
        } else {
            EXPECT_EQ(result.code, 2u) << result.out << result.error;
            EXPECT_EQ(installed, before);
            EXPECT_EQ(testing_support::NamesLeft(program.Path()), std::vector<std::wstring>{L"Tool X.exe"});
        }
    }
}

// Another program holding the program without sharing it, or the backup sharing all but its
// removal, ends the command in use with code 4: no run-time error, no failure after the first
// change.
TEST_F(CommandLineTest, AFileAnotherProgramHoldsIsInUseBeforeAnyChange) {
    const struct {
        const char* what;
        std::wstring held;
        unsigned long share;
    } cases[] = {
        {"the program, sharing nothing", L"Tool X.exe", 0},
        {"the backup, sharing reading and writing", L"Tool X_old.exe", FILE_SHARE_READ | FILE_SHARE_WRITE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        program.Write(L"Tool X.exe", kVersion1);
        program.Write(L"Tool X_old.exe", Program("version 0"));
        // In the test's process, whose pauses take no real time: the job meets the hold at each of
        // its tries.
        std::wstring out, error;
        int code = 0;
        {
            const testing_support::OtherProcess holder = testing_support::OtherProcess::Holding(program / c.held, 60, c.share);
            code = command_line::Run({L"/upgrade", upgrades / L"Tool_X(2.0).zup", program / L"Tool X.exe"},
                                     [&](const std::wstring& line) { out += line; },
                                     [&](const std::wstring& line) { error += line; });
        }
        EXPECT_EQ(code, 4) << platform::ToUtf8(out + error);
        EXPECT_EQ(out, program / c.held + L" is in use. Close it, then run the command again. Nothing was changed.");
        EXPECT_EQ(ReadContent(program / L"Tool X.exe"), kVersion1);
        EXPECT_EQ(ReadContent(program / L"Tool X_old.exe"), Program("version 0"));
        EXPECT_EQ(testing_support::NamesLeft(program.Path()), (std::vector<std::wstring>{L"Tool X.exe", L"Tool X_old.exe"}));
    }
}

// The lock of a job is a file beside the program that only those who may change its folder can
// make: the named object any program of the user could make first, as the lock once was, holds
// no command up.
TEST_F(CommandLineTest, ANamedObjectOfTheOldLocksNameHoldsNoJobUp) {
    const platform::FileIdentity id = platform::IdentityOf(program.Path());
    wchar_t identity[64];
    swprintf(identity, 64, L"%08lx-%016llx-", id.volume, id.index);
    std::vector<platform::WaitableHandle> planted;
    for (const wchar_t* space : {L"Global\\", L"Local\\"})
        planted.emplace_back(CreateMutexW(nullptr, TRUE, (space + std::wstring(L"BrevloUpgradeManager-") + identity +
                                                          platform::ShortKey(L"Tool X.exe")).c_str()));
    ASSERT_TRUE(planted.front() || planted.back());
    const Result result = Upgrade();
    EXPECT_EQ(result.code, 0u) << result.out << result.error;
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), Program("version 2"));
}

namespace {

// The command line run in this process, its records in a folder of the test's own.
struct RunHere {
    int Run(const std::vector<std::wstring>& args) {
        out.clear();
        error.clear();
        return command_line::Run(
            args, [&](const std::wstring& line) { out += line + L"\n"; },
            [&](const std::wstring& line) { error += line + L"\n"; });
    }
    std::wstring out, error;
};

}  // namespace

// Nothing the job writes goes through a link, and a name that is a device is no file: each is
// refused before anything is written anywhere, with words that name it.
TEST_F(CommandLineTest, ALinkOrADeviceIsRefusedBeforeAnythingIsWritten) {
    program.Write(L"Tool X_old.exe", Program("version 0"));
    const TempFolder appData, logs, system;
    system.Write(L"victim.dll", "a system file");
    const std::wstring victim = system / L"victim.dll";
    const std::wstring systemPath = platform::WithoutTrailingSlash(system.Path());
    const testing_support::ShellFolders folders(
        {{platform::kLocalAppDataFolder, platform::WithoutTrailingSlash(appData.Path())}});
    const std::wstring records = appData / L"Brevlo Upgrade Manager";
    const std::wstring toolX = program / L"Tool X.exe", zup = upgrades / L"Tool_X(2.0).zup";
    struct Case {
        const char* what;
        // Plants the link; false where no link can be made.
        std::function<bool(testing_support::Links&)> plant;
        std::vector<std::wstring> args;
        int code;
        std::wstring out, error;  // exact, each line ended by "\n"
        bool history = false;     // the job ran, and its line is in the history
        bool backup = true;       // the backup is there, as it was
    } cases[] = {
        {"the records folder is a link", [&](testing_support::Links& links) { return links.To(records, systemPath); },
         {L"/downgrade", toolX}, 2,
         records + L" is a link to " + systemPath +
             L". Brevlo Upgrade Manager does not keep its records through links. Nothing was changed.\n",
         records + L" is a link to " + systemPath +
             L". Brevlo Upgrade Manager does not keep its records through links. Nothing was changed.\nThe history "
             L"log " +
             records + L"\\history.log could not be written: " + records + L" is a link to " + systemPath + L".\n"},
        {"the log is a link to a system file",
         [&](testing_support::Links& links) { return links.To(logs / L"upgrade.log", victim); },
         {L"/upgrade", zup, toolX, L"/log", logs / L"upgrade.log"}, 2,
         L"The log file " + logs / L"upgrade.log" + L" is a link to " + victim + L". Nothing was changed.\n",
         L"The log file " + logs / L"upgrade.log" + L" is a link to " + victim + L". Nothing was changed.\n"},
        {"the log's folder is a link",
         [&](testing_support::Links& links) { return links.To(logs / L"Brevlo", systemPath); },
         {L"/upgrade", zup, toolX, L"/log", logs / L"Brevlo\\upgrade.log"}, 2,
         L"The log file " + logs / L"Brevlo\\upgrade.log" + L" is a link to " + system / L"upgrade.log" +
             L". Nothing was changed.\n",
         L"The log file " + logs / L"Brevlo\\upgrade.log" + L" is a link to " + system / L"upgrade.log" +
             L". Nothing was changed.\n"},
        {"the log is a link to the backup to be",
         [&](testing_support::Links& links) {
             DeleteFileW((program / L"Tool X_old.exe").c_str());
             return links.To(logs / L"upgrade.log", program / L"Tool X_old.exe");
         },
         {L"/upgrade", zup, toolX, L"/log", logs / L"upgrade.log"}, 2,
         L"The log file " + logs / L"upgrade.log" + L" is a link to another file. Nothing was changed.\n",
         L"The log file " + logs / L"upgrade.log" + L" is a link to another file. Nothing was changed.\n", false,
         false},
        {"the log is another name of the backup",
         [&](testing_support::Links& links) { return links.Hard(logs / L"upgrade.log", program / L"Tool X_old.exe"); },
         {L"/upgrade", zup, toolX, L"/log", logs / L"upgrade.log"}, 1, L"",
         L"The log file cannot be one of the files the job changes.\n" + command_line::Usage() + L"\n"},
        {"the program is a device", [](testing_support::Links&) { return true; }, {L"/downgrade", L"CON"}, 2,
         L"The program file CON has the name of a device, not of a file. Nothing was changed.\n", L"", true},
        {"the upgrade file is a device", [](testing_support::Links&) { return true; }, {L"/upgrade", L"nul", toolX}, 2,
         L"The upgrade file nul has the name of a device, not of a file. Nothing was changed.\n", L"", true},
        {"the log is a device", [](testing_support::Links&) { return true; },
         {L"/downgrade", toolX, L"/log", L"NUL"}, 2,
         L"The log file NUL has the name of a device, not of a file. Nothing was changed.\n",
         L"The log file NUL has the name of a device, not of a file. Nothing was changed.\n"},
    };
    testing_support::RowsLeftOut leftOut;
    for (const Case& c : cases) {
        testing_support::Links links;
        program.Write(L"Tool X_old.exe", Program("version 0"));
        if (!!c.plant(links)) {
            leftOut.Add(c.what, "no links can be made here");
            continue;
        }
        // The dry run first, on the same folder: the code the job ends with, and nothing changed.
        {
            std::vector<std::wstring> dry = c.args;
            dry.push_back(L"/whatif");
            RunHere whatIf;
            EXPECT_EQ(whatIf.Run(dry), c.code) << c.what << ", what if: " << platform::ToUtf8(whatIf.out + whatIf.error);
            EXPECT_EQ(ReadContent(toolX), kVersion1) << c.what;
            EXPECT_FALSE(testing_support::Exists(records + L"\\history.log")) << c.what;
        }
        RunHere run;
        EXPECT_EQ(run.Run(c.args), c.code) << c.what << ": " << platform::ToUtf8(run.out + run.error);
        EXPECT_EQ(run.out, c.out) << c.what;
        EXPECT_EQ(run.error, c.error) << c.what;
        links.RemoveAll();
        EXPECT_EQ(testing_support::Contents(system), (testing_support::Files{{L"victim.dll", "a system file"}}))
            << c.what;
        EXPECT_EQ(ReadContent(toolX), kVersion1) << c.what;
        EXPECT_EQ(ReadContent(program / L"Tool X_old.exe"), c.backup ? Program("version 0") : "<missing>") << c.what;
        EXPECT_EQ(ReadContent(zup), Program("version 2")) << c.what;
        EXPECT_EQ(testing_support::Exists(records + L"\\history.log"), c.history) << c.what;
        DeleteFileW((records + L"\\history.log").c_str());
        DeleteFileW((logs / L"upgrade.log").c_str());
    }
}

// A job cut between its renames leaves no program under its name, and here no pointer either:
// the journal beside it is found, the job finished, and the program chosen again.
TEST_F(CommandLineTest, AJobCutBetweenItsRenamesIsFoundBesideTheProgramAndRepairedFirst) {
    CutAfterTheProgramBecameTheBackup();
    const Result result = RunUtility(L"/downgrade " + Quoted(program / L"Tool X.exe"));
    EXPECT_EQ(result.code, 0u) << result.out << result.error;
    EXPECT_NE(result.error.find(platform::ToUtf8(L"An upgrade of " + program / L"Tool X.exe" +
                                                 L" was interrupted on 01.23.10 at 09:12. It has been finished: Tool "
                                                 L"X.exe is the new version, and Tool X_old.exe the previous one.")),
              std::string::npos)
        << result.error;
    // Finished, then downgraded: the previous version is back.
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), kVersion1);
    EXPECT_FALSE(testing_support::Exists(program / apply::JournalName(L"Tool X.exe")));
}

// The program itself, asked what it would do: the plan on its error output, the line and the
// object on its output, the code of the job it would do, and nothing changed.
TEST_F(CommandLineTest, AWhatIfSaysThePlanAndChangesNothing) {
    const std::wstring words = L"/upgrade " + Quoted(upgrades / L"Tool_X(2.0).zup") + L" " + Quoted(program / L"Tool X.exe");
    Result result = RunUtility(words + L" /whatif");
    EXPECT_EQ(result.code, 0u) << result.out << result.error;
    EXPECT_EQ(result.out, platform::ToUtf8(L"would upgrade " + program / L"Tool X.exe" + L"\r\n"));
    EXPECT_NE(result.error.find("rename Tool X.exe to Tool X_old.exe\r\n"), std::string::npos) << result.error;
    EXPECT_EQ(testing_support::Contents(program), (testing_support::Files{{L"Tool X.exe", kVersion1}}));
    result = RunUtility(words + L" /whatif /json /exit-codes msi");
    EXPECT_EQ(result.code, 0u);
    EXPECT_EQ(result.out.rfind("{\"operation\": \"upgrade\", ", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("\"plan\": [\"make ~bum"), std::string::npos) << result.out;
    EXPECT_EQ(testing_support::Contents(program), (testing_support::Files{{L"Tool X.exe", kVersion1}}));
}

// /sha256 pins the upgrade: installed only when the copy has that SHA-256, in either case of its
// digits; what is no SHA-256 is a wrong command line. The history line and the JSON object carry it.
TEST_F(CommandLineTest, APinnedUpgradeIsInstalledOnlyWithItsSha256) {
    const std::string right = platform::Sha256Of(Program("version 2")), other = platform::Sha256Of(kVersion1);
    std::string upper = right;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const struct {
        const char* what;
        std::string given;
        DWORD code;
    } cases[] = {
        {"the right one", right, 0},
        {"the right one in capitals", upper, 0},
        {"another file's", other, 2},
        {"63 digits", right.substr(1), 1},
        {"a letter that is no digit", "g" + right.substr(1), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW((program / L"Tool X_old.exe").c_str());
        program.Write(L"Tool X.exe", kVersion1);
        const std::wstring log = upgrades / L"pinned.log";
        DeleteFileW(log.c_str());
        const Result result = RunUtility(L"/upgrade " + Quoted(upgrades / L"Tool_X(2.0).zup") + L" " +
                                         Quoted(program / L"Tool X.exe") + L" /sha256 " + platform::FromUtf8(c.given) +
                                         L" /json /log " + Quoted(log));
        EXPECT_EQ(result.code, c.code) << result.out << result.error;
        if (c.code == 1) {
            EXPECT_FALSE(testing_support::Exists(log));
            continue;
        }
        const auto json = testing_support::ParseJson(result.out);
        ASSERT_TRUE(json.has_value()) << result.out;
        EXPECT_EQ(testing_support::SchemaBreaches(result.out), "");
        EXPECT_EQ(json->fields.at("sha256_expected").text, right == c.given || upper == c.given ? right : other);
        // The history line ends with it.
        EXPECT_NE(ReadContent(log).find("\t" + json->fields.at("sha256_expected").text + "\r\n"), std::string::npos)
            << ReadContent(log);
        if (c.code == 0) {
            EXPECT_EQ(ReadContent(program / L"Tool X.exe"), Program("version 2"));
            continue;
        }
        EXPECT_EQ(json->fields.at("reason").text,
                  platform::ToUtf8(L"The upgrade file " + upgrades / L"Tool_X(2.0).zup" +
                                   L" is not the one expected: its SHA-256 is ") +
                      right + ", not " + other + ". Nothing was changed.");
        EXPECT_EQ(ReadContent(program / L"Tool X.exe"), kVersion1);
        EXPECT_EQ(testing_support::NamesLeft(program.Path()), std::vector<std::wstring>{L"Tool X.exe"});
    }
}

// A program whose path runs through a link, the program's folder itself or a folder above it, is
// refused before any change: what the link leads to could be changed meanwhile by whoever may
// change the link's folder.
TEST_F(CommandLineTest, AProgramFolderReachedThroughALinkIsRefusedBeforeAnyChange) {
    const TempFolder links;
    const std::wstring folder = platform::WithoutTrailingSlash(program.Path());
    const struct {
        const char* what;
        std::wstring link, leadsTo, through;  // the link, where it leads, and the program's path by it
    } cases[] = {
        {"the program's folder", links / L"Tool X", folder, links / L"Tool X\\Tool X.exe"},
        {"a folder above it", links / L"Above", platform::WithoutTrailingSlash(platform::FolderOf(folder)),
         links / L"Above\\" + platform::NameOf(folder) + L"\\Tool X.exe"},
    };
    testing_support::RowsLeftOut leftOut;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::Links made;
        if (!!made.To(c.link, c.leadsTo)) {
            leftOut.Add(c.what, "no links can be made here");
            continue;
        }
        const Result result = RunUtility(L"/upgrade " + Quoted(upgrades / L"Tool_X(2.0).zup") + L" " + Quoted(c.through));
        EXPECT_EQ(result.code, 2u) << result.out << result.error;
        EXPECT_EQ(result.out, platform::ToUtf8(c.link + L" is a link to " + c.leadsTo + L". Give the path " + c.leadsTo +
                                               L" itself. Nothing was changed.\r\n"));
        EXPECT_EQ(ReadContent(program / L"Tool X.exe"), kVersion1);
        EXPECT_EQ(testing_support::NamesLeft(program.Path()), std::vector<std::wstring>{L"Tool X.exe"});
    }
}

// A child of a window takes nothing on trust: the version its window's user accepted must be the
// upgrade's, and its pipe must be the one its own parent made; anything else is refused with
// nothing changed.
TEST_F(CommandLineTest, AChildRefusesWhatItsWindowDidNotGiveIt) {
    const std::string older = ReadContent(testing_support::TestProgram(L"tiny_1_2_0_0.exe"));
    const std::string newer = ReadContent(testing_support::TestProgram(L"tiny_1_10_0_0.exe"));
    const std::wstring upgrade = upgrades / L"Tool_X(1.2).zup";
    enum class Pipe { Ours, ThroughCmd, NotThere };
    const struct {
        const char* what;
        std::wstring version;
        Pipe pipe;
        DWORD code;
        std::string said;  // the refusal, in its words
    } cases[] = {
        {"the version accepted, our pipe", L"1.2.0.0", Pipe::Ours, 0, ""},
        {"another version than the one accepted (the file swapped since the question)", L"1.1.0.0", Pipe::Ours, 2,
         "The upgrade file is version 1.2.0.0, not version 1.1.0.0, which was accepted. Nothing was changed."},
        {"a pipe its parent did not make", L"1.2.0.0", Pipe::ThroughCmd, 2,
         " is not the one of the window that started this job. Nothing was changed."},
        {"a pipe that is not there", L"1.2.0.0", Pipe::NotThere, 2,
         " is not the one of the window that started this job. Nothing was changed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW((program / L"Tool X_old.exe").c_str());
        program.Write(L"Tool X.exe", newer);
        upgrades.Write(L"Tool_X(1.2).zup", older);
        const platform::JobPipe pipe;
        const std::wstring name = c.pipe == Pipe::NotThere ? L"\\\\.\\pipe\\brevlo-none" : pipe.Name();
        const Result result = Running(L"/upgrade " + Quoted(upgrade) + L" " + Quoted(program / L"Tool X.exe") +
                                          L" /allow-older-version " + c.version + L" /pipe " + name,
                                      {}, c.pipe == Pipe::ThroughCmd)
                                  .Finish();
        EXPECT_EQ(result.code, c.code) << result.out << result.error;
        if (c.code == 0) {
            EXPECT_EQ(ReadContent(program / L"Tool X.exe"), older);
            continue;
        }
        EXPECT_NE((result.out + result.error).find(c.said), std::string::npos) << result.out << result.error;
        EXPECT_EQ(ReadContent(program / L"Tool X.exe"), newer);
        EXPECT_EQ(testing_support::NamesLeft(program.Path()), std::vector<std::wstring>{L"Tool X.exe"});
    }
}

// /repair finishes or undoes an interrupted job on the program, says which, and does nothing else.
TEST_F(CommandLineTest, RepairFinishesAnInterruptedJobAndNothingElse) {
    const std::wstring toolX = program / L"Tool X.exe";
    Result result = RunUtility(L"/repair " + Quoted(toolX));
    EXPECT_EQ(result.code, 0u) << result.out << result.error;
    EXPECT_EQ(result.out, platform::ToUtf8(L"No interrupted upgrade or downgrade of " + toolX +
                                           L" was found. Nothing was changed.\r\n"));
    EXPECT_EQ(testing_support::NamesLeft(program.Path()), std::vector<std::wstring>{L"Tool X.exe"});
    // Cut after the program became the backup.
    CutAfterTheProgramBecameTheBackup();
    result = RunUtility(L"/repair " + Quoted(toolX) + L" /json");
    EXPECT_EQ(result.code, 0u) << result.out << result.error;
    const auto json = testing_support::ParseJson(result.out);
    EXPECT_EQ(testing_support::SchemaBreaches(result.out), "");
    ASSERT_TRUE(json.has_value()) << result.out;
    EXPECT_EQ(json->fields.at("operation").text, "repair");
    EXPECT_EQ(json->fields.at("reason").text,
              platform::ToUtf8(L"An upgrade of " + toolX + L" was interrupted on 01.23.10 at 09:12. It has been finished: "
                                                           L"Tool X.exe is the new version, and Tool X_old.exe the previous one."));
    EXPECT_EQ(ReadContent(toolX), Program("version 2"));
    EXPECT_EQ(testing_support::NamesLeft(program.Path()), (std::vector<std::wstring>{L"Tool X.exe", L"Tool X_old.exe"}));
}
