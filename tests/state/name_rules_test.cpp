/*
 * Pins down how names are derived from file names. An upgrade file's name is cut at its first
 * marker and its underscores become spaces; a backup name and a default folder are then built from
 * that base name. The tables use EXPECT, so one wrong case is reported with its file name and the
 * rest still run.
 */
#include <gtest/gtest.h>

#include "platform/text.h"
#include "state/name_rules.h"

using namespace modUpgrade;

namespace {

// The quotes make a space at the end visible and tell an empty name from no name at all.
std::string Shown(const std::optional<std::wstring>& name) {
    return name ? "\"" + platform::ToUtf8(*name) + "\"" : "nothing";
}

}  // namespace

TEST(NameRules, UpgradeBaseNameWithTheUnderscoreRule) {
    struct Case {
        const wchar_t* file;
        std::optional<std::wstring> baseName;
    } cases[] = {
        {L"Data_Logger(2.05).zup", L"Data Logger"},
        {L"Data_Logger.zup", L"Data Logger"},
        {L"Data_Logger (2.05).zup", L"Data Logger "},  // the space before "(" stays
        {L"Tool_X(1.2).zup", L"Tool X"},
        {L"Tool(1)(2).zup", L"Tool"},          // the first "(" counts
        {L"Tool.zup.zup", L"Tool"},            // the first ".zup" counts
        {L"Tool(2.zup", L"Tool"},
        {L"__Odd__.zup", L"  Odd  "},
        {L"Tool.ZUP", std::nullopt},           // listed by the file list, no exact marker
        {L"Tool.Zup", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto raw = UpgradeBaseName(c.file);
        // The underscore step runs only on a name that was found, so a file without a marker stays
        // nothing.
        const auto baseName = raw ? std::optional<std::wstring>(UnderscoresToSpaces(*raw)) : std::nullopt;
        EXPECT_EQ(baseName, c.baseName) << platform::ToUtf8(c.file) << " gave " << Shown(baseName);
    }
}

// The marker is matched in lower case only, so Tool.EXE gives nothing, while _OLD stays part of
// the name.
TEST(NameRules, ProgramNameIsTheTextBeforeTheFirstExe) {
    struct Case {
        const wchar_t* file;
        std::optional<std::wstring> programName;
    } cases[] = {
        {L"Data Logger.exe", L"Data Logger"},
        {L"Tool.exe.exe", L"Tool"},
        {L"tool x.exe", L"tool x"},
        {L"Tool X_OLD.exe", L"Tool X_OLD"},
        {L"Tool.exe.bak.exe", L"Tool"},
        {L"Tool.EXE", std::nullopt},
        {L"Tool.Exe", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgramName(c.file), c.programName) << platform::ToUtf8(c.file);
}

TEST(NameRules, BackupAndDefaultFolderFollowTheBaseName) {
    EXPECT_EQ(BackupName(L"Data Logger"), L"Data Logger_old.exe");
    EXPECT_EQ(DefaultProgramFolder(L"Data Logger"), L"C:\\Program Files\\Data Logger\\");
    // The space left by a name such as "Data_Logger (2.05).zup" is carried into the path, not
    // trimmed.
    EXPECT_EQ(DefaultProgramFolder(L"Data Logger "), L"C:\\Program Files\\Data Logger \\");
}
