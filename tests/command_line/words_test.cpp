// The command line's words, read in the process: which words make which job, and which are
// refused before anything is read or written. Run natively as well as under Wine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line/command_line.h"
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
