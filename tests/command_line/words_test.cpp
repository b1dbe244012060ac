// The command line's words, read in the process: which words make which job, and which are
// refused before anything is read or written. Run natively as well as under Wine.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "command_line/command_line.h"
#include "platform/os/error_numbers.h"
#include "platform/os/files.h"
#include "support/faults.h"
#include "support/temp_folder.h"

namespace {

struct Said {
    int code;
    std::vector<std::wstring> out, error;
};

Said RunWords(const std::vector<std::wstring>& words) {
    Said said{};
    said.code = command_line::Run(
        words, [&](const std::wstring& line) { said.out.push_back(line); },
        [&](const std::wstring& line) { said.error.push_back(line); });
    return said;
}

}  // namespace

TEST(Words, WordsThatMakeNoJobEndWithTheUsageAndChangeNothing) {
    const testing_support::TempFolder folder;
    folder.Write(L"Tool X.exe", "program");
    const std::wstring program = folder / L"Tool X.exe", upgrade = folder / L"Tool_X(2.0).zup";
    const std::vector<std::wstring> cases[] = {
        {},
        {L"/upgrade"},
        {L"/upgrade", upgrade},
        {L"/downgrade"},
        {L"/downgrade", program, program},
        {L"/move", program},
        {L"/upgrade", upgrade, program, L"/log"},
        {L"/downgrade", program, L"/allow-older"},
        {L"/?", L"/?"},
    };
    for (const auto& words : cases) {
        std::string shown;
        for (const std::wstring& word : words) shown += "[" + std::string(word.begin(), word.end()) + "]";
        const Said said = RunWords(words);
        EXPECT_EQ(said.code, command_line::kWrongCommandLine) << shown;
        EXPECT_TRUE(said.out.empty()) << shown;
        ASSERT_FALSE(said.error.empty()) << shown;
        EXPECT_EQ(said.error.back(), command_line::Usage()) << shown;
        EXPECT_EQ(testing_support::Contents(folder), (testing_support::Files{{L"Tool X.exe", "program"}})) << shown;
    }
}

TEST(Words, TheUsageAloneIsAskedForAndAMissingProgramIsRefused) {
    const Said usage = RunWords({L"/?"});
    EXPECT_EQ(usage.code, command_line::kDone);
    EXPECT_EQ(usage.out, std::vector<std::wstring>{command_line::Usage()});
    const testing_support::TempFolder folder;
    const Said missing = RunWords({L"/downgrade", folder / L"Tool X.exe"});
    EXPECT_EQ(missing.code, command_line::kRefused);
    ASSERT_FALSE(missing.out.empty());
    EXPECT_NE(missing.out.back().find(L"The program file " + folder.Path() + L"Tool X.exe does not exist."),
              std::wstring::npos)
        << std::string(missing.out.back().begin(), missing.out.back().end());
}

// The codes deployment tools know, for every way a job ends: the same job with and without
// "/exit-codes msi", on the same files laid out anew.
TEST(Words, TheWindowsInstallersCodesForEveryOutcome) {
    struct Case {
        const char* what;
        std::function<std::vector<std::wstring>(const testing_support::TempFolder&)> lay;  // the words
        int code, msi;
    } cases[] = {
        {"done",
         [](const testing_support::TempFolder& f) {
             f.Write(L"Tool X.exe", testing_support::Program("v1"));
             f.Write(L"Tool_X(2.0).zup", testing_support::Program("v2"));
             return std::vector<std::wstring>{L"/upgrade", f / L"Tool_X(2.0).zup", f / L"Tool X.exe"};
         },
         command_line::kDone, 0},
        {"already this upgrade",
         [](const testing_support::TempFolder& f) {
             f.Write(L"Tool X.exe", testing_support::Program("v2"));
             f.Write(L"Tool_X(2.0).zup", testing_support::Program("v2"));
             return std::vector<std::wstring>{L"/upgrade", f / L"Tool_X(2.0).zup", f / L"Tool X.exe"};
         },
         command_line::kAlreadyThisUpgrade, 0},
        {"refused: no program",
         [](const testing_support::TempFolder& f) {
             return std::vector<std::wstring>{L"/downgrade", f / L"Tool X.exe"};
         },
         command_line::kRefused, 1603},
        {"the command line is wrong",
         [](const testing_support::TempFolder& f) { return std::vector<std::wstring>{L"/downgrade", f / L"a", f / L"b"}; },
         command_line::kWrongCommandLine, 1639},
        {"in use",
         [](const testing_support::TempFolder& f) {
             f.Write(L"Tool X.exe", testing_support::Program("v2"));
             f.Write(L"Tool X_old.exe", testing_support::Program("v1"));
             return std::vector<std::wstring>{L"/downgrade", f / L"Tool X.exe"};
         },
         command_line::kInUse, 1618},
        {"failed at a step",
         [](const testing_support::TempFolder& f) {
             f.Write(L"Tool X.exe", testing_support::Program("v2"));
             f.Write(L"Tool X_old.exe", testing_support::Program("v1"));
             return std::vector<std::wstring>{L"/downgrade", f / L"Tool X.exe"};
         },
         command_line::kFailedAtStep, 1603},
    };
    for (const Case& c : cases) {
        for (const bool msi : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (msi ? ", /exit-codes msi" : ""));
            const testing_support::TempFolder folder;
            std::vector<std::wstring> words = c.lay(folder);
            if (msi) words.insert(words.end(), {L"/exit-codes", L"MSI"});
            // A program that holds the program open; a change that fails for good.
            std::optional<platform::FileReader> hold;
            if (std::string(c.what) == "in use") hold.emplace(platform::HoldForReading(folder / L"Tool X.exe"));
            std::optional<testing_support::FailChangesWhere> fail;
            if (std::string(c.what) == "failed at a step")
                fail.emplace([](const platform::FileChange& change) { return change.kind == platform::FileChange::Kind::Rename; },
                             platform::kDiskFull);
            EXPECT_EQ(RunWords(words).code, msi ? c.msi : c.code);
        }
    }
    // "/exit-codes" with anything but "msi", or twice, is a wrong command line.
    const testing_support::TempFolder folder;
    for (const auto& tail : {std::vector<std::wstring>{L"/exit-codes"}, std::vector<std::wstring>{L"/exit-codes", L"x"},
                             std::vector<std::wstring>{L"/exit-codes", L"msi", L"/exit-codes", L"msi"}}) {
        std::vector<std::wstring> words{L"/downgrade", folder / L"Tool X.exe"};
        words.insert(words.end(), tail.begin(), tail.end());
        const Said said = RunWords(words);
        EXPECT_EQ(said.code, tail.size() == 4 ? 1639 : command_line::kWrongCommandLine);
    }
}
