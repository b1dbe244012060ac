/*
 * Checks the menu commands beside the upgrade itself: making shortcuts, opening the help file and
 * showing the version. The shortcut tests point the destinations away from the real ones: Programs
 * through moreFolders before Start, the two desktops through form->state after it, and a last one
 * follows from Programs as ..\..\Desktop. They then choose the menu item and compare the one
 * message with the files made. Seams stand in for the process's rights and for the shell's opening
 * of a file, so neither real elevation nor a help window is needed.
 */
#include <windows.h>

#include "platform/os/application.h"
#include "platform/os/elevation.h"
#include "platform/os/failure.h"
#include "platform/os/paths.h"
#include "platform/os/shell.h"
#include "platform/ui/shell_launch.h"
#include "platform/os/text.h"
#include "support/form_fixture.h"
#include "support/links.h"
#include "support/shortcuts.h"
#include "support/temp_folder.h"
#include "support/user.h"
#include "version.h"
#include "window/extras.h"
#include "window/resource_ids.h"

using testing_support::Exists;
using testing_support::FormTest;
using testing_support::ReadShortcut;
using testing_support::TempFolder;

TEST_F(FormTest, ShortcutsGoWhereTheyCanAndTheMessageFollowsInEveryCase) {
    TempFolder root;
    const std::wstring programs = root.MakeFolder(L"Start Menu\\Programs");
    const std::wstring desktop = root.MakeFolder(L"User Desktop");
    moreFolders = {{platform::kProgramsFolder, WithoutSlash(programs)}};
    Start();
    // "..\..\Desktop" from Programs (root\Desktop) and the all-users desktop do not exist.
    form->state.strDesktopFolder = desktop;
    form->state.strCommonDesktopFolder = root / L"Common Desktop\\";
    messages.Clear();
    testing_support::ChooseMenu(form->Handle(), ID_MNU_OPT_SHORTCUT);

    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{L"A Shortcut has been successfully created."});
    const std::wstring target = platform::ApplicationFolder() + L"\\Brevlo Upgrade Manager.exe";
    for (const std::wstring& folder : {desktop, programs}) {
        const auto shortcut = ReadShortcut(folder + L"Brevlo Upgrade Manager.lnk");
        EXPECT_TRUE(shortcut.loaded);
        EXPECT_EQ(shortcut.target, target);
        EXPECT_EQ(shortcut.arguments, L"");
    }
    // A missing folder is passed over, not created.
    EXPECT_FALSE(Exists(root / L"Desktop"));
    EXPECT_FALSE(Exists(root / L"Common Desktop"));
}

// Success used to be reported after four failures.
TEST_F(FormTest, WhenNoShortcutCanBeWrittenTheMessageSaysSoAndWhy) {
    TempFolder root;
    // Programs is named but never made, so this destination fails like the others.
    moreFolders = {{platform::kProgramsFolder, WithoutSlash(root / L"Start Menu\\Programs\\")}};
    Start();
    form->state.strDesktopFolder = root / L"No Desktop\\";
    form->state.strCommonDesktopFolder = L"Q:\\Desktop\\";
    messages.Clear();
    testing_support::ChooseMenu(form->Handle(), ID_MNU_OPT_SHORTCUT);
    ASSERT_EQ(messages.Messages().size(), 1u);
    const std::wstring& message = messages.Messages()[0];
    // rfind from position 0 can match only at the start. That first line has 29 characters, so
    // below, find gives 29 and adding 2 for the line break leaves the system's words alone, from
    // 31 on.
    EXPECT_EQ(message.rfind(L"No shortcut could be created.\r\n", 0), 0u) << platform::ToUtf8(message);
    // The first failure: "..\..\Desktop" from the Programs folder names a folder that is not there.
    EXPECT_EQ(message.substr(message.find(L"\r\n") + 2), platform::DescribeError(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(testing_support::ListNames(root.Path()), std::vector<std::wstring>{});
}

// A process with more rights than its account writes a shortcut in its folder as itself: one
// whose name or folder is a link is not made, the file the link leads to stays as it was, and the
// message names it.
TEST_F(FormTest, AnElevatedProcessWritesNoShortcutThroughALink) {
    // False here means that the process has more than the account's own rights. The replacement is
    // held in a variable so that it lasts until the test ends.
    const auto elevated = platform::AccountsRightsSeam().Replace([] { return false; });
    TempFolder root, system;
    system.Write(L"victim.dll", "a system file");
    const std::wstring programs = root.MakeFolder(L"Start Menu\\Programs");
    const std::wstring desktop = root.MakeFolder(L"User Desktop");
    testing_support::Links links;
    // Two kinds of link: the shortcut's own name leads to the file, and the all-users desktop
    // folder leads to the file's folder. Common Desktop is not made as a folder beforehand, as the
    // link takes that name.
    if (!links.To(desktop + L"Brevlo Upgrade Manager.lnk", system / L"victim.dll") ||
        !links.To(root / L"Common Desktop", platform::WithoutTrailingSlash(system.Path())))
        GTEST_SKIP() << "no links can be made here";
    moreFolders = {{platform::kProgramsFolder, WithoutSlash(programs)}};
    Start();
    form->state.strDesktopFolder = desktop;
    form->state.strCommonDesktopFolder = root / L"Common Desktop\\";
    messages.Clear();
    testing_support::ChooseMenu(form->Handle(), ID_MNU_OPT_SHORTCUT);

    // Programs still got its shortcut, so success comes first and the links follow, each with
    // where it leads. root\Desktop, which is merely missing, is not mentioned.
    EXPECT_EQ(messages.Messages(),
              std::vector<std::wstring>{platform::Lines(
                  {L"A Shortcut has been successfully created.", L"No shortcut was made through a link:",
                   desktop + L"Brevlo Upgrade Manager.lnk is a link to " + system / L"victim.dll" + L".",
                   root / L"Common Desktop is a link to " + platform::WithoutTrailingSlash(system.Path()) + L"."})});
    EXPECT_TRUE(ReadShortcut(programs + L"Brevlo Upgrade Manager.lnk").loaded);
    // The links go first, so that desktop must then be empty: a name left there would be a real
    // file written in place of the link.
    links.RemoveAll();
    EXPECT_EQ(testing_support::Contents(system), (testing_support::Files{{L"victim.dll", "a system file"}}));
    EXPECT_EQ(testing_support::ListNames(desktop), std::vector<std::wstring>{});
}

// A process with no more rights than its account (any under Wine, whose desktop folder is a link
// to the Linux desktop) finds the desktop where the shell says it is, link or not: following it
// gives nobody anything. A link at the shortcut's own name is still not written through.
TEST_F(FormTest, TheDesktopIsWhereTheShellSaysItIsForTheAccountsOwnRights) {
    const auto accountsOwn = platform::AccountsRightsSeam().Replace([] { return true; });
    TempFolder root, hostDesktop;
    const std::wstring programs = root.MakeFolder(L"Start Menu\\Programs");
    testing_support::Links links;
    // root\Desktop is both ..\..\Desktop from Programs and the desktop set below, so two of the
    // destinations go through this link.
    if (!links.To(root / L"Desktop", platform::WithoutTrailingSlash(hostDesktop.Path()))) GTEST_SKIP() << "no links can be made here";
    moreFolders = {{platform::kProgramsFolder, WithoutSlash(programs)}};
    Start();
    form->state.strDesktopFolder = root / L"Desktop\\";
    form->state.strCommonDesktopFolder = root / L"No Common Desktop\\";
    messages.Clear();
    testing_support::ChooseMenu(form->Handle(), ID_MNU_OPT_SHORTCUT);

    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{L"A Shortcut has been successfully created."});
    // Read in the folder the link leads to, which shows that the link was followed.
    EXPECT_TRUE(ReadShortcut(hostDesktop / L"Brevlo Upgrade Manager.lnk").loaded);
    EXPECT_TRUE(ReadShortcut(programs + L"Brevlo Upgrade Manager.lnk").loaded);
}

TEST(ShortcutTarget, NamesTheFixedFileWithTwoBackslashesAtADriveRoot) {
    // The backslash is added even to a folder that ends in one, as a drive root does; Windows
    // takes the two as one separator.
    EXPECT_EQ(ShortcutTarget(L"C:\\"), L"C:\\\\Brevlo Upgrade Manager.exe");
    EXPECT_EQ(ShortcutTarget(L"D:\\Tools"), L"D:\\Tools\\Brevlo Upgrade Manager.exe");
}

// A help file that cannot be opened used to give no word at all.
TEST_F(FormTest, HelpOpensTheHelpFileBesideTheProgramAndSaysWhenItCannot) {
    struct Case {
        const char* why;
        bool launchFails;
    } cases[] = {{"the shell opens it", false}, {"the shell cannot open it", true}};
    for (const Case& c : cases) {
        Start();
        messages.Clear();
        std::vector<std::wstring> launched;
        HWND owner = nullptr;
        // Declared after launched and owner, which it writes to by reference, so it is gone before
        // they are.
        auto launch = platform::ShellLaunchSeam().Replace(
            [&](HWND__* window, const std::wstring& operation, const std::wstring& file) {
                owner = window;
                launched.push_back(operation + L" " + file);
                // The launch is noted before the throw, so the failing case also shows what was
                // tried.
                if (c.launchFails) platform::ThrowError(ERROR_FILE_NOT_FOUND, L"Open", file);
            });
        testing_support::ChooseMenu(form->Handle(), ID_MNU_HELP_CONTENTS);
        EXPECT_EQ(launched, std::vector<std::wstring>{L"open " + form->state.strAppFolder + L"Help.txt"}) << c.why;
        EXPECT_EQ(owner, form->Handle()) << c.why;
        const std::wstring help = form->state.strAppFolder + L"Help.txt";
        EXPECT_EQ(messages.Messages(),
                  c.launchFails ? std::vector<std::wstring>{platform::Lines(
                                      {L"The help file " + help + L" could not be opened.",
                                       platform::DescribeError(ERROR_FILE_NOT_FOUND)})}
                                : std::vector<std::wstring>{})
            << c.why;
        // A failed launch is told and survived: the window stays, unlike after an error that
        // nothing catches.
        EXPECT_TRUE(form->Loaded()) << c.why;
    }
}

TEST_F(FormTest, FileVersionShowsTheTitleAndVersion) {
    Start();
    messages.Clear();
    testing_support::ChooseMenu(form->Handle(), ID_MNU_HELP_VERSION);
    // The number comes from the macro, joined to the literal when compiled, so a new version needs
    // no change here.
    EXPECT_EQ(messages.Messages(),
              std::vector<std::wstring>{L"Brevlo Upgrade Manager\r\nVersion " BREVLO_VERSION_TEXT});
}

TEST(VersionMessage, EachPartIsAPlainDecimal) {
    EXPECT_EQ(VersionMessage(L"T", {2, 0, 0}), L"T\r\nVersion 2.0.0");
    // The 10 stays two digits, with no padding in the parts beside it.
    EXPECT_EQ(VersionMessage(L"T", {1, 10, 3}), L"T\r\nVersion 1.10.3");
}
