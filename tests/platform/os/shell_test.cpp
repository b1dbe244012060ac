/*
 * Tests creating shortcuts by writing .lnk files into temporary folders and reading them back. The
 * fixture points the Programs menu at a folder of its own, so relative folders resolve there and
 * the user's real menu is left alone. A folder that can't take a link must give a Failure with a
 * fitting number and must not be created on the way.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/os/failure.h"
#include "platform/os/shell.h"
#include "support/seams.h"
#include "support/shortcuts.h"
#include "support/temp_folder.h"

using platform::fCreateShellLink;
using testing_support::Exists;
using testing_support::ReadShortcut;
using testing_support::TempFolder;

namespace {

const std::wstring kTarget = L"C:\\Tools\\Brevlo Upgrade Manager.exe";

// The Start menu Programs folder inside a folder of the test's own.
class ShellLinkTest : public testing::Test {
protected:
    // The order of these members matters: each one is initialised from the one before.
    // MakeFolder's path ends in a backslash, which is cut off for the menu folder.
    TempFolder root;
    const std::wstring programs = root.MakeFolder(L"Start Menu\\Programs");
    testing_support::ShellFolders folders{{{platform::kProgramsFolder, programs.substr(0, programs.size() - 1)}}};
};

// Gives 0 when the link is made. No case below accepts that, so an unexpected success fails the
// test.
unsigned long FailureOf(const std::wstring& folder) {
    try {
        fCreateShellLink(folder, L"Brevlo Upgrade Manager", kTarget, L"");
    } catch (const platform::Failure& failure) {
        return failure.Number();
    }
    return 0;
}

}  // namespace

TEST_F(ShellLinkTest, WritesALinkThatReadsBackWithItsTargetAndArguments) {
    const std::wstring desktop = root.MakeFolder(L"Desktop");
    fCreateShellLink(desktop, L"Brevlo Upgrade Manager", kTarget, L"");
    fCreateShellLink(desktop, L"With arguments", kTarget, L"/quiet");
    const auto plain = ReadShortcut(desktop + L"Brevlo Upgrade Manager.lnk");
    ASSERT_TRUE(plain.loaded);
    EXPECT_EQ(plain.target, kTarget);
    EXPECT_EQ(plain.arguments, L"");
    EXPECT_EQ(ReadShortcut(desktop + L"With arguments.lnk").arguments, L"/quiet");
}

TEST_F(ShellLinkTest, RelativeFoldersStartFromTheProgramsMenu) {
    root.MakeFolder(L"Desktop");
    fCreateShellLink(L"", L"Brevlo Upgrade Manager", kTarget, L"");
    // Two steps up from Start Menu\Programs is the root, so this lands in root\Desktop.
    fCreateShellLink(L"..\\..\\Desktop", L"Brevlo Upgrade Manager", kTarget, L"");
    EXPECT_EQ(ReadShortcut(programs + L"Brevlo Upgrade Manager.lnk").target, kTarget);
    EXPECT_EQ(ReadShortcut(root / L"Desktop\\Brevlo Upgrade Manager.lnk").target, kTarget);
}

TEST_F(ShellLinkTest, AFolderThatCannotTakeALinkFailsAndIsNotMade) {
    root.Write(L"a file");
    struct Case {
        const char* why;
        std::wstring folder;
        unsigned long number;  // 0: the system may say either "file" or "path" not found
    } cases[] = {
        {"missing folder", root / L"Missing\\", ERROR_FILE_NOT_FOUND},
        {"missing relative folder", L"..\\Missing", ERROR_FILE_NOT_FOUND},
        {"a file, not a folder", root / L"a file", ERROR_DIRECTORY},
        {"unavailable drive", L"Q:\\Desktop\\", 0},
    };
    for (const Case& c : cases) {
        const unsigned long number = FailureOf(c.folder);
        if (c.number)
            EXPECT_EQ(number, c.number) << c.why;
        else
            EXPECT_TRUE(number == ERROR_FILE_NOT_FOUND || number == ERROR_PATH_NOT_FOUND) << c.why << ": " << number;
    }
    EXPECT_FALSE(Exists(root / L"Missing"));
    // Where ..\Missing would have appeared, one step up from Programs.
    EXPECT_FALSE(Exists(root / L"Start Menu\\Missing"));
}
