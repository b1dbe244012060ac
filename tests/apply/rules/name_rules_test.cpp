/*
 * Tests the rules that turn one file name into another or sort names into kinds. They work on the
 * text alone, so no files are created. Each table pairs a name with the expected result, and
 * std::nullopt means that the name gives none.
 */
#include <gtest/gtest.h>

#include "apply/records/journal.h"
#include "apply/rules/name_rules.h"
#include "platform/os/text.h"

using namespace apply;

namespace {

std::string Shown(const std::optional<std::wstring>& name) {
    // The quotes make spaces at either end visible in a failure message, as in "  Odd  X".
    return name ? "\"" + platform::ToUtf8(*name) + "\"" : "nothing";
}

}  // namespace

TEST(NameRules, UpgradeBaseNameWithTheUnderscoreRule) {
    // The name is cut at the first "(" or ".zup", underscores become spaces, and then spaces and
    // dots at the end go. "Tool_(X)(1.2).zup" gives "Tool_", then "Tool ", then "Tool". Trimming
    // before the underscores are replaced would leave that last space. Leading spaces stay.
    struct Case {
        const wchar_t* file;
        std::optional<std::wstring> baseName;
    } cases[] = {
        {L"Data_Logger(2.05).zup", L"Data Logger"},
        {L"Data_Logger.zup", L"Data Logger"},
        {L"Tool_X(1.2).zup", L"Tool X"},
        {L"Tool(1)(2).zup", L"Tool"},          // the first "(" counts
        {L"Tool.zup.zup", L"Tool"},            // the first ".zup" counts
        {L"Tool(2.zup", L"Tool"},
        {L"__Odd__X.zup", L"  Odd  X"},
        // Windows matches ".zup" in any letter case, so the name rule does too.
        {L"Tool.ZUP", L"Tool"},
        {L"Tool_X.Zup", L"Tool X"},
        // No Windows name ends in a space or a dot: the base name names a real program.
        {L"Data_Logger (2.05).zup", L"Data Logger"},
        {L"Tool_(X)(1.2).zup", L"Tool"},
        {L"Tool. _(1.2).zup", L"Tool"},
        // Nothing left to name a program.
        {L"(1.2)Tool_X.zup", std::nullopt},
        {L"_ .(1.2).zup", std::nullopt},
        {L".zup", std::nullopt},
        {L"Tool.zip", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto baseName = UpgradeBaseName(c.file);
        EXPECT_EQ(baseName, c.baseName) << platform::ToUtf8(c.file) << " gave " << Shown(baseName);
    }
}

TEST(NameRules, ProgramNameIsTheTextBeforeTheFirstExeInAnyLetterCase) {
    // Two conditions apply: the name must end in ".exe", and the result stops at the first one.
    // "Tool.exe.bak.exe" gives "Tool", while "Tool.exe.bak" gives nothing.
    struct Case {
        const wchar_t* file;
        std::optional<std::wstring> programName;
    } cases[] = {
        {L"Data Logger.exe", L"Data Logger"},
        {L"Tool.exe.exe", L"Tool"},
        {L"tool x.exe", L"tool x"},
        {L"Tool X_OLD.exe", L"Tool X_OLD"},
        {L"Tool.exe.bak.exe", L"Tool"},
        {L"Tool.EXE", L"Tool"},
        {L"Tool.Exe", L"Tool"},
        {L"Tool.ex", std::nullopt},
        {L"Tool.exe.bak", std::nullopt},
        {L"Tool.exe.old", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgramName(c.file), c.programName) << platform::ToUtf8(c.file);
}

TEST(NameRules, OnlyANameEndingInOldExeIsABackupInAnyLetterCase) {
    for (const wchar_t* name : {L"Tool_old.exe", L"Tool_OLD.exe", L"Tool_Old.EXE"})
        EXPECT_TRUE(IsBackupName(name)) << platform::ToUtf8(name);
    // "Gold_oldies.exe" and "Tool_Old_x.exe" contain "_old" but do not end in "_old.exe", so a
    // plain search for the text would be wrong.
    for (const wchar_t* name : {L"Tool.exe", L"Tool old.exe", L"Toolold.exe", L"Gold_oldies.exe", L"Tool_Old_x.exe"})
        EXPECT_FALSE(IsBackupName(name)) << platform::ToUtf8(name);
}

// The names a journal may give: those of the program's own files, in its own folder.
TEST(NameRules, DatedOwnAndPlainNames) {
    EXPECT_EQ(DatedName(L"Data Logger", L"01.23.10"), L"Data Logger01.23.10.exe");
    // A dated name needs two digits in each part: 01.23.10 passes, 1.23.10 does not. An own name
    // needs something between "~bum" and ".tmp". A plain name has no separator, drive colon or
    // wildcard and is not "..", so that joining it to the program folder cannot lead elsewhere.
    // "~bum\..\x.tmp" begins and ends like an own name and must still fail.
    struct Case {
        const wchar_t* name;
        bool dated;  // of the base name "Tool X"
        bool own;
        bool plain;
    } cases[] = {
        {L"Tool X01.23.10.exe", true, false, true},
        {L"tool x12.31.99.EXE", true, false, true},
        {L"Tool X1.23.10.exe", false, false, true},
        {L"Tool X01-23-10.exe", false, false, true},
        {L"Other01.23.10.exe", false, false, true},
        {L"~bum0000abcd.tmp", false, true, true},
        {L"~BUM0000ABCD.TMP", false, true, true},
        {L"~bum.tmp", false, false, true},
        {L"~bum\\..\\x.tmp", false, false, false},
        {L"..", false, false, false},
        {L"..\\Tool X.exe", false, false, false},
        {L"C:Tool X.exe", false, false, false},
        {L"sub/Tool X.exe", false, false, false},
        {L"Tool*.exe", false, false, false},
        {L"", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDatedName(L"Tool X", c.name), c.dated) << platform::ToUtf8(c.name);
        EXPECT_EQ(IsOwnName(c.name), c.own) << platform::ToUtf8(c.name);
        EXPECT_EQ(IsPlainName(c.name), c.plain) << platform::ToUtf8(c.name);
    }
}

TEST(NameRules, BackupAndDefaultFolderFollowTheBaseName) {
    EXPECT_EQ(BackupName(L"Data Logger"), L"Data Logger_old.exe");
    // The parent folder comes with its closing backslash, and the result has one too, so a file
    // name can be added directly.
    EXPECT_EQ(DefaultProgramFolder(L"D:\\Apps\\", L"Data Logger"), L"D:\\Apps\\Data Logger\\");
}
