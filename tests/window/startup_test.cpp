/*
 * These tests check what the form does while it loads: which messages come up and in what order,
 * which folder and files the lists show, what the state fields hold, and how an unfinished job on
 * disk is dealt with. Files, journals, links and message hooks have to be in place before Start,
 * because the listing and the repair both happen during it. Afterwards the tests read the form,
 * the recorded messages and the disk. Tests with several rows call Start again for each row, so
 * whatever one row leaves behind has to be cleared before the next.
 */
#include <windows.h>

#include <functional>

#include "apply/records/journal.h"
#include "platform/os/sha256.h"
#include "platform/os/application.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"
#include "support/form_fixture.h"
#include "support/journals.h"
#include "support/links.h"
#include "support/temp_folder.h"
#include "support/user.h"
#include "window/resource_ids.h"

using testing_support::FormTest;

namespace {

// Compared as a whole text, and expected as the first message of a start; the tests on interrupted
// jobs append their own message after it.
const std::wstring kStartupMessage = platform::Lines(
    {L"Please be sure that program that you're upgrading or downgrading has",
     L"been shut down before you continue with the upgrade/downgrade process."});

std::wstring AppFolderWithSlash() {
    const std::wstring folder = platform::ApplicationFolder();
    return folder.back() == L'\\' ? folder : folder + L"\\";
}

}  // namespace

TEST_F(FormTest, StartupMessageComesBeforeTheWindowIsShown) {
    // Starts as true so that the test also fails when no message comes at all and the hook never
    // runs.
    bool windowShownAtMessage = true;
    // The hook runs while Start is still under way, which is the only moment when the order of
    // message and window can be seen.
    messages.onMessage = [&](const std::wstring&) { windowShownAtMessage = IsWindowVisible(form->Handle()) != FALSE; };
    Start();
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{kStartupMessage});
    EXPECT_FALSE(windowShownAtMessage);
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
}

TEST_F(FormTest, StartsInUpgradeModeOnTheDocumentsFolderFilteredByZup) {
    // Of these three entries only the .zup may be listed: the .exe fails the pattern, and a folder
    // is no file.
    documents.Write(L"Tool_X(1.2).zup");
    documents.Write(L"Tool X.exe");
    documents.MakeFolder(L"Sub");
    Start();
    const auto& state = form->state;
    EXPECT_EQ(state.intDowngradeMode, 0);
    EXPECT_EQ(state.intStep, 0);
    EXPECT_EQ(state.strCurrentFolder, documents.Path());
    EXPECT_EQ(state.strAppFolder, AppFolderWithSlash());
    EXPECT_EQ(state.strDesktopFolder, L"C:\\users\\Public\\Desktop\\");
    EXPECT_EQ(state.strCommonDesktopFolder, L"C:\\users\\Public\\Desktop\\");
    EXPECT_EQ(form->Caption(), L"Qorvane Upgrade Manager");
    EXPECT_EQ(form->lblHelp.Caption(), L"Upgrading - Step 1: Browse to and Select the Upgrade File, then click OK");
    // The same folder in two spellings: the directory list drops the trailing backslash,
    // strCurrentFolder keeps it.
    EXPECT_EQ(form->Dir1.Path(), WithoutSlash(documents.Path()));
    EXPECT_EQ(form->FileList1.Pattern(), L"*.zup");
    EXPECT_EQ(form->FileList1.Items(), std::vector<std::wstring>{L"Tool_X(1.2).zup"});
    // The menu item of the mode in force is the disabled one, so only the other mode can be
    // chosen.
    EXPECT_FALSE(form->mnuOptUpgrade.Enabled());
    EXPECT_TRUE(form->mnuOptDowngrade.Enabled());
    EXPECT_FALSE(form->picFileOpen.Visible());
    EXPECT_FALSE(form->lbl[0].Visible());
    EXPECT_FALSE(form->lbl[1].Visible());
}

TEST_F(FormTest, DesktopFieldsHoldJustABackslashWhenTheShellReportsNothing) {
    // Only id 5, the documents folder, has a path here. The desktop lookups find nothing, and the
    // backslash added to an empty path is all that is left.
    folders = std::make_unique<testing_support::ShellFolders>(
        std::map<int, std::wstring>{{5, WithoutSlash(documents.Path())}});
    // Built and loaded by hand, after the folder table is replaced, so that Load reads this table.
    form = std::make_unique<frmUpgrade>();
    form->Load();
    EXPECT_EQ(form->state.strDesktopFolder, L"\\");
    EXPECT_EQ(form->state.strCommonDesktopFolder, L"\\");
}

TEST_F(FormTest, ListsStartInTheApplicationFolderWhenDocumentsCannotBeShown) {
    struct Case {
        const char* why;
        std::wstring documentsFolder;
    } cases[] = {
        {"the shell reports no documents folder", L""},
        {"the documents folder does not exist", documents / L"missing"},
        {"the documents folder is on a network share", L"\\\\server\\share\\Documents"},
        {"the documents folder is on an unavailable drive", L"Q:\\Documents"},
    };
    for (const Case& c : cases) {
        // Without this, front() below could still be the start-up message of an earlier row.
        messages.Clear();
        Start(c.documentsFolder);
        EXPECT_EQ(form->state.strCurrentFolder, AppFolderWithSlash()) << c.why;
        EXPECT_EQ(form->Dir1.Path(), platform::ApplicationFolder()) << c.why;
        EXPECT_TRUE(form->Loaded()) << c.why;
        // Only the first message is checked, so a row may bring further messages after it.
        EXPECT_EQ(messages.Messages().front(), kStartupMessage) << c.why;
    }
}

TEST_F(FormTest, DocumentsOnAnotherDriveThanTheFirstShownStillOpen) {
    SetCurrentDirectoryW(L"Z:\\");  // the drive list starts on Z:, the documents are on C:
    documents.Write(L"Tool_X.zup");
    Start();
    EXPECT_EQ(form->Drive1.Drive(), L"C:");
    EXPECT_EQ(form->Dir1.Path(), WithoutSlash(documents.Path()));
    EXPECT_EQ(form->state.strCurrentFolder, documents.Path());
    EXPECT_EQ(form->FileList1.Items(), std::vector<std::wstring>{L"Tool_X.zup"});
    // The whole list is compared: moving from Z: to C: must not raise an error message.
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{kStartupMessage});
}

TEST_F(FormTest, EveryWayOutUnloadsTheWindow) {
    struct Case {
        const char* how;
        std::function<void(frmUpgrade&)> act;
    } cases[] = {
        {"Cancel/Exit", [](frmUpgrade& f) { testing_support::Press(f, ID_CMD_CANCEL); }},
        {"Cancel in the panel",
         [](frmUpgrade& f) {
             // No file has been clicked, so the panel is shown by hand before its own Cancel
             // button is pressed.
             f.picFileOpen.SetVisible(true);
             testing_support::Press(f, ID_CMD_OPENCANCEL);
         }},
        {"closing the window", [](frmUpgrade& f) { SendMessageW(f.Handle(), WM_CLOSE, 0, 0); }},
        {"Esc",
         [](frmUpgrade& f) {
             // With the focus on the directory list, Esc has to work from a child control too.
             SetFocus(f.Child(ID_DIR1));
             testing_support::PressKey(f, VK_ESCAPE);
         }},
    };
    for (const Case& c : cases) {
        Start();
        c.act(*form);
        EXPECT_FALSE(form->Loaded()) << c.how;
        MSG quit;
        // The quit message is taken out of the queue as well as looked for; left there, it would
        // let the next row pass without posting its own.
        EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << c.how << " ends the program";
    }
}

TEST_F(FormTest, TabOrderFollowsTheLayout) {
    Start();
    HWND window = form->Handle();
    // The drive list stands at both ends, so the fourth step proves that the order wraps round.
    const int expected[] = {ID_DRIVE1, ID_DIR1, ID_FILELIST1, ID_CMD_CANCEL, ID_DRIVE1};
    HWND at = form->Child(ID_DRIVE1);
    for (size_t i = 1; i < std::size(expected); ++i) {
        at = GetNextDlgTabItem(window, at, FALSE);
        EXPECT_EQ(GetDlgCtrlID(at), expected[i]) << "after control " << expected[i - 1];
    }
}

// The outer size alone would leave "Cancel/Exit" below the client area once caption and menu
// bar take their height.
TEST_F(FormTest, EveryControlLiesInsideTheClientArea) {
    Start();
    RECT client;
    // A client rectangle starts at 0,0, so its right and bottom are the width and height
    // available.
    GetClientRect(form->Handle(), &client);
    for (int id : {ID_LBL_HELP, ID_DRIVE1, ID_DIR1, ID_FILELIST1, ID_LBL0, ID_LBL1, ID_CMD_CANCEL, ID_PIC_FILEOPEN}) {
        RECT r;
        GetWindowRect(form->Child(id), &r);
        // Window rectangles are in screen coordinates. The RECT is converted as two points, its
        // top left and bottom right corners, to compare with the client area.
        MapWindowPoints(nullptr, form->Handle(), reinterpret_cast<POINT*>(&r), 2);
        EXPECT_LE(r.right, client.right) << "control " << id;
        EXPECT_LE(id == ID_DRIVE1 ? r.top : r.bottom, client.bottom) << "control " << id;
    }
}

// A job cut off by a crash is finished or undone at the next start, after the start-up message
// and before the window shows, and the user is told in one message.
TEST_F(FormTest, AnInterruptedJobIsRepairedAtStartBeforeTheWindowShows) {
    // The folder as it stands between the two renames of an upgrade: the old program is already
    // set aside, the new one still has its temporary name, and there is no Tool X.exe.
    testing_support::TempFolder program;
    program.Write(L"Tool X_old.exe", testing_support::Program("v1"));
    program.Write(L"~bum00000001.tmp", testing_support::Program("v2"));
    const std::wstring userFolder = appData / L"Brevlo Upgrade Manager\\";
    // The recorded size and hash are those of v2, so they match the temporary file and the job can
    // be finished rather than undone.
    testing_support::WriteJournal({L"upgrade", L"12.16.26", L"09:12", program.Path(), L"Tool X.exe", L"Tool X_old.exe",
                                   L"~bum00000001.tmp", L"", std::to_wstring(testing_support::Program("v2").size()), platform::FromUtf8(platform::Sha256Of(testing_support::Program("v2")))},
                                  userFolder);
    bool windowShown = true;
    // Each message overwrites the flag, so the check after Start speaks for the last one, the
    // repair report.
    messages.onMessage = [&](const std::wstring&) { windowShown = IsWindowVisible(form->Handle()) != FALSE; };
    Start();
    EXPECT_EQ(messages.Messages(),
              (std::vector<std::wstring>{kStartupMessage,
                                         L"An upgrade of " + program.Path() +
                                             L"Tool X.exe was interrupted on 12.16.26 at 09:12. It has been "
                                             L"finished: Tool X.exe is the new version, and Tool X_old.exe the "
                                             L"previous one."}));
    EXPECT_FALSE(windowShown);
    EXPECT_EQ(testing_support::ReadContent(program / L"Tool X.exe"), testing_support::Program("v2"));
    EXPECT_FALSE(testing_support::JournalLeft(program.Path(), L"Tool X.exe", userFolder));
}

// A journal an outsider forged, whose size does not parse, once ended every start in an error
// box: now it is reported, kept aside, and the window opens.
TEST_F(FormTest, AForgedJournalIsReportedAndTheWindowOpens) {
    testing_support::TempFolder program;
    program.Write(L"Tool X_old.exe", "version 1");
    program.Write(L"~bum00000001.tmp", "version 2");
    const std::wstring userFolder = appData / L"Brevlo Upgrade Manager\\";
    testing_support::WriteJournal({L"upgrade", L"12.16.26", L"09:12", program.Path(), L"Tool X.exe", L"", L"", L"",
                                   L"", L""},
                                  userFolder);
    const std::wstring journal = program / apply::JournalName(L"Tool X.exe");
    // Replaces only the journal in the program folder, after WriteJournal has set up the records;
    // "nine" stands where a number of bytes is expected.
    testing_support::WriteContent(
        journal, testing_support::ForgedUpgradeJournal("nine"));
    Start();
    const std::wstring kept = testing_support::KeptJournal(program.Path());
    // The name is part of the expected message and listing below, so the test stops here if no
    // kept journal was found.
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(messages.Messages(),
              (std::vector<std::wstring>{kStartupMessage, L"A record of an interrupted upgrade or downgrade was found, "
                                                          L"but it is damaged, so nothing was done with it: " +
                                                              kept}));
    EXPECT_TRUE(form->Loaded());
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    // Both program files must still be there under their old names: a damaged record leads to no
    // rename or removal of them.
    EXPECT_EQ(testing_support::ListNames(program.Path()),
              (std::vector<std::wstring>{L"Tool X_old.exe", platform::NameOf(kept), L"~bum00000001.tmp"}));
    EXPECT_FALSE(testing_support::JournalLeft(program.Path(), L"Tool X.exe", userFolder));
}

// A records folder that is a link is not read through: no pointer in what it leads to is followed
// or removed, and the window says why.
TEST_F(FormTest, ARecordsFolderThatIsALinkIsSaidAndNothingIsRepairedThroughIt) {
    testing_support::TempFolder system;
    system.Write(L"pending-x.txt", "no pointer, and not ours");
    testing_support::Links links;
    const std::wstring records = appData / L"Brevlo Upgrade Manager";
    // Making links can depend on the rights of the account or on the file system, so the test is
    // skipped where that fails.
    if (!links.To(records, platform::WithoutTrailingSlash(system.Path()))) GTEST_SKIP() << "no links can be made here";
    Start();
    EXPECT_EQ(messages.Messages(),
              (std::vector<std::wstring>{kStartupMessage,
                                         records + L" is a link to " + platform::WithoutTrailingSlash(system.Path()) +
                                             L". Brevlo Upgrade Manager does not keep its records through links. "
                                             L"Nothing was changed."}));
    EXPECT_TRUE(form->Loaded());
    // Comparing names and contents together catches a file removed, changed or added through the
    // link.
    EXPECT_EQ(testing_support::Contents(system),
              (testing_support::Files{{L"pending-x.txt", "no pointer, and not ours"}}));
}
