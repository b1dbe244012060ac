/*
 * Drives the program's window as a user would, through menu choices, clicks, button presses and
 * keys, then checks its labels, lists, messages and state, the files on disk and the history log.
 * A test lays out its files first, starts the window, clicks an upgrade file and presses OK to get
 * to the program step; a second OK, after a program is clicked, runs the job. A downgrade skips
 * the first half and begins at the menu. The fixtures build on one another: mode changes, then
 * whole jobs in a ready program folder, then jobs that need administrator rights. Messages pile up
 * in a shared list, so it is cleared just before the action whose exact words are compared.
 */
#include <windows.h>

#include <functional>
#include <optional>

#include "apply/records/journal.h"
#include "apply/jobs/outcome.h"
#include "platform/os/sha256.h"
#include "command_line/command_line.h"
#include "platform/os/failure.h"
#include "platform/os/handles.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"
#include "support/faults.h"
#include "support/form_fixture.h"
#include "support/journals.h"
#include "support/seams.h"
#include "support/holds_later.h"
#include "support/other_process.h"
#include "support/user.h"
#include "window/resource_ids.h"

using testing_support::FormTest;
using testing_support::TempFolder;

namespace {

// The help captions are compared whole, so the punctuation counts: the second one ends with a full
// stop and the other two do not. The first belongs to step 0 of an upgrade, the second to step 1,
// and the third to downgrade mode.
const std::wstring kHelpU0 = L"Upgrading - Step 1: Browse to and Select the Upgrade File, then click OK";
const std::wstring kHelpU1 = L"Upgrading - Step 2: Browse to and Select the Program File, then click OK.";
const std::wstring kHelpD = L"Downgrading - Step 1: Browse to and select the Program File, then click OK";

// Base of the tests that change mode or step. The window, the message list and the folders come
// from FormTest; nothing is started until a test calls Start(), so a test can still add files
// first.
class ModeTest : public FormTest {
protected:
    // Leaves the window in upgrade mode at step 0 with the panel open on the upgrade file, one OK
    // away from the program step. The file is written before Start() so that it is there when the
    // window first lists the folder.
    void ChooseUpgradeFile() {
        documents.Write(L"Tool_X(1.2).zup", testing_support::Program("upgrade"));
        Start();
        // An ASSERT in a helper returns from the helper only. The calling test goes on, and its
        // own checks then fail on a window that never got this far.
        ASSERT_TRUE(ClickFile(L"Tool_X(1.2).zup"));
        messages.Clear();
    }
    void Menu(int id) { testing_support::ChooseMenu(form->Handle(), id); }
};

}  // namespace

TEST_F(ModeTest, OkOnTheUpgradeFileOpensTheDefaultProgramFolder) {
    // The default folder is derived from the upgrade file's name: "Tool_X(1.2).zup" loses the
    // bracketed version and its extension, the underscore becomes a space, and the result "Tool X"
    // is looked for under Program Files.
    TempFolder programFolder(programFiles / L"Tool X");
    programFolder.Write(L"Tool X.exe");
    // A file that is no program, there to show that the *.exe pattern keeps it out of the list.
    programFolder.Write(L"Tool X.txt");
    ChooseUpgradeFile();
    testing_support::Press(*form, ID_CMD_OPENOK);

    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(form->state.intStep, 1);
    // The folders in the state end with a backslash, so a file name can be put straight after
    // them, while Dir1 gives the same folder without one.
    EXPECT_EQ(form->state.strProgramFolder, programFiles / L"Tool X\\");
    EXPECT_EQ(form->state.strCurrentFolder, programFiles / L"Tool X\\");
    EXPECT_EQ(form->Dir1.Path(), programFiles / L"Tool X");
    EXPECT_EQ(form->FileList1.Pattern(), L"*.exe");
    EXPECT_EQ(form->FileList1.Items(), std::vector<std::wstring>{L"Tool X.exe"});
    EXPECT_EQ(form->lblHelp.Caption(), kHelpU1);
    EXPECT_TRUE(form->lbl[0].Visible());
    EXPECT_EQ(form->lbl[0].Caption(), L"Upgrade File = Tool_X(1.2).zup");
    // OK closes the panel but not the window: there is still a program to choose.
    EXPECT_FALSE(form->picFileOpen.Visible());
    EXPECT_TRUE(form->Loaded());

    // A folder change from here on still lists programs only.
    testing_support::DoubleClickListItem(form->Child(ID_DIR1), 0);
    EXPECT_EQ(form->FileList1.Pattern(), L"*.exe");
}

// A missing default folder used to fail the step, and leave a window only a restart could mend.
TEST_F(ModeTest, OkWithoutTheDefaultProgramFolderOpensProgramFiles) {
    ChooseUpgradeFile();
    testing_support::Press(*form, ID_CMD_OPENOK);
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(form->state.intStep, 1);
    // With no "Tool X" folder there, the step falls back to its parent. WithoutSlash brings the
    // expected path to the form in which Dir1 gives it.
    EXPECT_EQ(form->Dir1.Path(), WithoutSlash(programFiles.Path()));
    EXPECT_EQ(form->FileList1.Pattern(), L"*.exe");
    EXPECT_EQ(form->lblHelp.Caption(), kHelpU1);
    EXPECT_FALSE(form->picFileOpen.Visible());
}

TEST_F(ModeTest, DowngradeMenuThenUpgradeMenuReturnsToTheFirstStep) {
    // The folder exists so that OK moves Dir1 into it. The return to Program Files checked after
    // the downgrade menu is then a real move.
    TempFolder programFolder(programFiles / L"Tool X");
    ChooseUpgradeFile();
    testing_support::Press(*form, ID_CMD_OPENOK);
    ASSERT_EQ(form->state.intStep, 1);

    Menu(ID_MNU_OPT_DOWNGRADE);
    EXPECT_EQ(form->state.intDowngradeMode, 1);
    // A downgrade has no upgrade file to choose and so starts at step 1. The step alone does not
    // tell the modes apart: step 1 with intDowngradeMode 0 is the program step of an upgrade.
    EXPECT_EQ(form->state.intStep, 1);
    EXPECT_EQ(form->lblHelp.Caption(), kHelpD);
    EXPECT_EQ(form->FileList1.Pattern(), L"*.exe");
    EXPECT_EQ(form->Dir1.Path(), WithoutSlash(programFiles.Path()));
    // The menu item of the mode in force is disabled and the other one enabled, so the pair must
    // swap at each change of mode.
    EXPECT_TRUE(form->mnuOptUpgrade.Enabled());
    EXPECT_FALSE(form->mnuOptDowngrade.Enabled());

    Menu(ID_MNU_OPT_UPGRADE);
    EXPECT_EQ(form->state.intDowngradeMode, 0);
    EXPECT_EQ(form->state.intStep, 0);
    EXPECT_EQ(form->lblHelp.Caption(), kHelpU0);
    EXPECT_EQ(form->FileList1.Pattern(), L"*.zup");
    EXPECT_EQ(form->Dir1.Path(), WithoutSlash(programFiles.Path()));  // the lists stay where they are
    EXPECT_FALSE(form->mnuOptUpgrade.Enabled());
    EXPECT_TRUE(form->mnuOptDowngrade.Enabled());
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(ModeTest, ADowngradeChosenInStepTwoWritesTheSecondLabel) {
    TempFolder programFolder(programFiles / L"Tool X");
    programFolder.Write(L"Tool X.exe");
    // The backup has to exist before the program is clicked: in downgrade mode a program without
    // its "_old" file is refused at the click, and the panel would not open.
    programFolder.Write(L"Tool X_old.exe", testing_support::Program("backup"));
    ChooseUpgradeFile();
    testing_support::Press(*form, ID_CMD_OPENOK);
    Menu(ID_MNU_OPT_DOWNGRADE);
    // The downgrade menu took the lists back to Program Files, so the program's folder has to be
    // opened again by hand.
    form->Dir1.SetPath(programFolder.Path());
    ASSERT_TRUE(ClickFile(L"Tool X.exe"));
    EXPECT_EQ(form->lbl[1].Caption(), L"Downgrade File = Tool X.exe");
    // The first label keeps its old text through the change of mode. That does no harm to the
    // user's view, as the menu hides the label itself.
    EXPECT_EQ(form->lbl[0].Caption(), L"Upgrade File = Tool_X(1.2).zup");
    EXPECT_TRUE(form->picFileOpen.Visible());
}

// Choosing a mode used to keep what the other mode had chosen: "OK" then upgraded a program
// chosen for a downgrade, or reached the program step with no upgrade file.
TEST_F(ModeTest, AModeChosenFromTheMenuForgetsWhatTheOtherModeChose) {
    // Two programs, each with its own backup and its own contents, so that the reads at the end
    // can tell exactly which files a job touched.
    TempFolder other(programFiles / L"Other");
    other.Write(L"Other.exe", "other program");
    other.Write(L"Other_old.exe", testing_support::Program("other backup"));
    TempFolder tool(programFiles / L"Tool X");
    tool.Write(L"Tool X.exe", "tool program");
    tool.Write(L"Tool X_old.exe", testing_support::Program("tool backup"));
    documents.Write(L"Tool_X(1.2).zup", testing_support::Program("tool upgrade"));
    // One way of leaving a mode. The choices must end with the panel open, since the point is that
    // the menu then takes it away; path only names the case when a check fails.
    struct Case {
        const char* path;
        std::function<void()> choose;  // ends with the panel shown in the mode left
        int menu;
    } cases[] = {
        {"upgrade file, OK, program clicked, downgrade menu",
         [&] {
             ASSERT_TRUE(ClickFile(L"Tool_X(1.2).zup"));
             testing_support::Press(*form, ID_CMD_OPENOK);
             // This shows the label was visible before the menu is used, so finding it hidden
             // afterwards means something.
             ASSERT_TRUE(form->lbl[0].Visible());
             ASSERT_TRUE(ClickFile(L"Tool X.exe"));
         },
         ID_MNU_OPT_DOWNGRADE},
        {"upgrade file, downgrade menu, program clicked, upgrade menu",
         [&] {
             ASSERT_TRUE(ClickFile(L"Tool_X(1.2).zup"));
             Menu(ID_MNU_OPT_DOWNGRADE);
             // A program unrelated to the chosen upgrade file. If it survived the change of mode,
             // a later OK would replace Other.exe with the build meant for Tool X.
             form->Dir1.SetPath(other.Path());
             ASSERT_TRUE(ClickFile(L"Other.exe"));
         },
         ID_MNU_OPT_UPGRADE},
        {"downgrade menu, program clicked, upgrade menu",
         [&] {
             Menu(ID_MNU_OPT_DOWNGRADE);
             form->Dir1.SetPath(tool.Path());
             ASSERT_TRUE(ClickFile(L"Tool X.exe"));
         },
         ID_MNU_OPT_UPGRADE},
    };
    for (const Case& c : cases) {
        // A new window for each case, so that no choice of the case before can pass for a leftover
        // of this one.
        Start();
        c.choose();
        // An ASSERT that fails inside a choose lambda leaves only the lambda. This check catches
        // that, as the panel is then not open.
        ASSERT_TRUE(form->picFileOpen.Visible()) << c.path;
        Menu(c.menu);
        // "OK" is out of reach, and no field of the mode left remains for it to act on.
        EXPECT_FALSE(form->picFileOpen.Visible()) << c.path;
        EXPECT_FALSE(form->lbl[0].Visible()) << c.path;
        EXPECT_FALSE(form->lbl[1].Visible()) << c.path;
        // A reference is enough here, because the fields are read after the menu has done its
        // work.
        const auto& state = form->state;
        for (const std::wstring* field : {&state.strSelectedName, &state.strUpgradeFolder, &state.strUpgradeFile,
                                          &state.strBaseName, &state.strProgramFolder, &state.strProgramFile,
                                          &state.strBackupName})
            EXPECT_EQ(*field, L"") << c.path;
    }

    // The user goes on in upgrade mode: only the files chosen there change.
    Start();
    // The second case is replayed because it is the worst mix: an upgrade file for Tool X and a
    // clicked program from another folder, both chosen before the mode changes back.
    cases[1].choose();
    Menu(ID_MNU_OPT_UPGRADE);
    // The upgrade menu leaves the lists in the "Other" folder, so the user has to go back to where
    // the upgrade file is.
    form->Dir1.SetPath(documents.Path());
    ASSERT_TRUE(ClickFile(L"Tool_X(1.2).zup"));
    // This OK opens the default folder "Tool X" by itself, which is why the program can be clicked
    // next without a change of folder.
    testing_support::Press(*form, ID_CMD_OPENOK);
    ASSERT_TRUE(ClickFile(L"Tool X.exe"));
    messages.Clear();
    testing_support::Press(*form, ID_CMD_OPENOK);
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{L"Upgrade Successful."});
    EXPECT_EQ(testing_support::ReadContent(tool / L"Tool X.exe"), testing_support::Program("tool upgrade"));
    // The program that was replaced becomes the backup, and the earlier backup gives way to it.
    // The "Other" pair read next must still hold what was first written.
    EXPECT_EQ(testing_support::ReadContent(tool / L"Tool X_old.exe"), "tool program");
    EXPECT_EQ(testing_support::ReadContent(other / L"Other.exe"), "other program");
    EXPECT_EQ(testing_support::ReadContent(other / L"Other_old.exe"), testing_support::Program("other backup"));
}

TEST_F(ModeTest, ReturnToListHidesThePanelAndChangesOnlyTheCaption) {
    ChooseUpgradeFile();
    // A copy, not a reference: it has to keep the values from before the button press for the
    // comparisons below.
    const auto before = form->state;
    testing_support::Press(*form, ID_CMD_OPENBACK);
    EXPECT_FALSE(form->picFileOpen.Visible());
    EXPECT_EQ(form->Caption(), L"Open File From...");
    EXPECT_EQ(form->state.strBaseName, before.strBaseName);
    EXPECT_EQ(form->state.strUpgradeFile, before.strUpgradeFile);
    EXPECT_EQ(form->state.strUpgradeFolder, before.strUpgradeFolder);
    EXPECT_EQ(form->state.strSelectedName, before.strSelectedName);
    EXPECT_EQ(form->state.intStep, before.intStep);
    EXPECT_TRUE(form->Loaded());
}

namespace {

// The report's five lines, and the sixth with the system's words and number for error.
std::wstring Report(int step, const std::wstring& program, const std::wstring& upgrade, DWORD error) {
    // For step 3 and ERROR_FILE_NOT_FOUND, the third line reads "Process failed at Step 3" and the
    // last one ends in " (2)". The words come from DescribeError and not from a literal, so the
    // tests do not depend on the system's language. A downgrade passes an empty upgrade path.
    return platform::Lines({L"Unable to upgrade file. Make sure the file is not write protected.",
                            L"Contact us if you continue to have problems upgrading the software.",
                            L"Process failed at Step " + std::to_wstring(step), program, upgrade,
                            platform::DescribeError(error) + L" (" + std::to_wstring(error) + L")"});
}

// Base of the tests that run whole jobs. It adds an installed program, an upgrade file for it and
// a fixed date, and the helpers that bring the window to the point where one OK starts the job.
class ApplyFromWindowTest : public ModeTest {
protected:
    // Writes the files but starts no window, so a test can still add a backup or another program
    // before the lists are first read.
    void SetUp() override {
        programFolder.Write(L"Tool X.exe", "old build");
        documents.Write(L"Tool_X(1.2).zup", testing_support::Program("new build"));
    }
    // Through the window: the upgrade file, "OK", the program file, and back to the caller for "OK".
    void ChooseBoth(const wchar_t* programFile = L"Tool X.exe") {
        Start();
        ASSERT_TRUE(ClickFile(L"Tool_X(1.2).zup"));
        testing_support::Press(*form, ID_CMD_OPENOK);
        // Confirms that the first OK reached the program step; otherwise the next click would be
        // looking for a program in a list of upgrade files.
        ASSERT_EQ(form->state.intStep, 1);
        ASSERT_TRUE(ClickFile(programFile));
        ASSERT_TRUE(form->picFileOpen.Visible());
        // What was said on the way here is dropped, so the tests can compare the whole list with
        // the outcome of the final OK.
        messages.Clear();
    }
    // Unlike in ChooseBoth, the messages are cleared before the click and the panel is not
    // asserted, because a click may itself be refused and the caller then wants to read why.
    void ChooseForDowngrade(const wchar_t* programFile) {
        Start();
        Menu(ID_MNU_OPT_DOWNGRADE);
        form->Dir1.SetPath(programFolder.Path());
        messages.Clear();
        ASSERT_TRUE(ClickFile(programFile));
    }

    // Built from programFiles, which belongs to a base class and so exists before this member is
    // initialised.
    TempFolder programFolder{programFiles / L"Tool X"};
    // The date goes into the name a downgrade gives the replaced program: 23 January 2010 becomes
    // "01.23.10", and "Tool X.exe" becomes "Tool X01.23.10.exe". With the real date the expected
    // names would change daily.
    testing_support::FixedDate date{{2010, 1, 23}};
};

}  // namespace

TEST_F(ApplyFromWindowTest, AnUpgradeEndsTheProgramWithTheFilesInPlace) {
    ChooseBoth();
    testing_support::Press(*form, ID_CMD_OPENOK);
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{L"Upgrade Successful."});
    // Success ends the window. A test that wants another job afterwards has to start it again.
    EXPECT_FALSE(form->Loaded());
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X.exe"), testing_support::Program("new build"));
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X_old.exe"), "old build");
}

TEST_F(ApplyFromWindowTest, TheUpgradeWorksOnTheBaseNameNotTheClickedName) {
    programFolder.Write(L"Tool X.exe.exe", "clicked");
    // The click is accepted although the name carries a second ".exe". The job then works on "Tool
    // X.exe", and the clicked file must come out of it untouched.
    ChooseBoth(L"Tool X.exe.exe");
    testing_support::Press(*form, ID_CMD_OPENOK);
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{L"Upgrade Successful."});
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X.exe"), testing_support::Program("new build"));
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X.exe.exe"), "clicked");
}

TEST_F(ApplyFromWindowTest, AFailedUpgradeReportsItsStepAndKeepsTheWindow) {
    ChooseBoth();
    // Deleted only after both files were chosen, so the window has no cause to object earlier and
    // the loss shows up inside the job.
    DeleteFileW((documents / L"Tool_X(1.2).zup").c_str());
    testing_support::Press(*form, ID_CMD_OPENOK);
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{Report(3, programFolder / L"Tool X.exe",
                                                                    documents / L"Tool_X(1.2).zup",
                                                                    ERROR_FILE_NOT_FOUND)});
    EXPECT_TRUE(form->Loaded());
    EXPECT_TRUE(form->picFileOpen.Visible());
    // Two different steps are in play: the report's 3 is the job's own step, while intStep is the
    // window's, still 1 so that OK can be pressed again.
    EXPECT_EQ(form->state.intStep, 1);
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X.exe"), "old build");
}

TEST_F(ApplyFromWindowTest, ADowngradeRestoresTheBackupAndASecondOneIsRefused) {
    programFolder.Write(L"Tool X_old.exe", testing_support::Program("older build"));
    ChooseForDowngrade(L"Tool X.exe");
    testing_support::Press(*form, ID_CMD_OPENOK);
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{L"Downgrade Successful."});
    EXPECT_FALSE(form->Loaded());
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X.exe"), testing_support::Program("older build"));
    // The replaced program is kept under its dated name and the backup takes over the program's
    // name. That uses up "Tool X_old.exe", which is why a second downgrade has nothing to restore.
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X01.23.10.exe"), "old build");
    EXPECT_FALSE(testing_support::Exists(programFolder / L"Tool X_old.exe"));

    // The refusal comes at the click, before any OK, so the message is already there when the
    // helper returns.
    ChooseForDowngrade(L"Tool X.exe");
    EXPECT_EQ(messages.Messages(),
              std::vector<std::wstring>{L"Backup copy of the program does not exist. Downgrade not possible."});
    EXPECT_FALSE(form->picFileOpen.Visible());
}

TEST_F(ApplyFromWindowTest, ABackupGoneBeforeOkFailsAtStepZeroWithNothingChanged) {
    programFolder.Write(L"Tool X_old.exe", testing_support::Program("older build"));
    ChooseForDowngrade(L"Tool X.exe");
    // The click has already checked that the backup exists; removing it now leaves the job itself
    // to find it missing.
    DeleteFileW((programFolder / L"Tool X_old.exe").c_str());
    testing_support::Press(*form, ID_CMD_OPENOK);
    // Step 0 means the job stopped before its first change. The upgrade path is empty because a
    // downgrade has no upgrade file.
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{Report(0, programFolder / L"Tool X.exe", L"",
                                                                    ERROR_FILE_NOT_FOUND)});
    EXPECT_TRUE(form->Loaded());
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X.exe"), "old build");
    EXPECT_FALSE(testing_support::Exists(programFolder / L"Tool X01.23.10.exe"));
}

// The previous backup used to be deleted before the program was renamed: a program that could
// not be renamed then had no backup left.
TEST_F(ApplyFromWindowTest, AFailedUpgradeKeepsThePreviousBackup) {
    programFolder.Write(L"Tool X_old.exe", testing_support::Program("older build"));
    ChooseBoth();
    // Held once the job is past its checks, which refuse a program held from the start.
    testing_support::HoldsLater held(programFolder / L"Tool X.exe", platform::FileChange::Kind::Attributes);
    testing_support::Press(*form, ID_CMD_OPENOK);
    // The hold ends before the files are read back, so it cannot get in the way of the checks.
    held.Release();
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{Report(2, programFolder / L"Tool X.exe",
                                                                    documents / L"Tool_X(1.2).zup",
                                                                    ERROR_SHARING_VIOLATION)});
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X.exe"), "old build");
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X_old.exe"), testing_support::Program("older build"));
    // The whole listing is compared, so a temporary or half-written file left behind by the failed
    // job would show as well.
    EXPECT_EQ(testing_support::ListNames(programFolder.Path()), (std::vector<std::wstring>{L"Tool X.exe", L"Tool X_old.exe"}));
}

// Both renames used to collide with the twin: the program was gone and OK again reported success.
TEST_F(ApplyFromWindowTest, AProgramWithATwinInAnotherLetterCaseIsRefusedWithNothingChanged) {
    ChooseBoth();
    // Written after the program was chosen, so that the twin is first met by the job. Where the
    // file system folds letter case, the two names are one file and the situation cannot be set
    // up.
    if (!testing_support::WriteCaseTwin(programFolder / L"tool x.exe", "twin"))
        GTEST_SKIP() << "this file system takes names in any letter case for one";
    testing_support::Press(*form, ID_CMD_OPENOK);
    // An ASSERT, because the next line takes the first message and would read past the end of an
    // empty list.
    ASSERT_EQ(messages.Messages().size(), 1u);
    const std::wstring& message = messages.Messages()[0];
    EXPECT_NE(message.find(L"Tool X.exe"), std::wstring::npos) << platform::ToUtf8(message);
    EXPECT_NE(message.find(L"tool x.exe"), std::wstring::npos) << platform::ToUtf8(message);
    EXPECT_NE(message.find(L"Nothing was changed."), std::wstring::npos) << platform::ToUtf8(message);
    // The panel closes here, unlike after a program found in use: pressing OK again would not help
    // while the twin is there.
    EXPECT_FALSE(form->picFileOpen.Visible());
    EXPECT_TRUE(form->Loaded());
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X.exe"), "old build");
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"tool x.exe"), "twin");
    EXPECT_EQ(testing_support::ListNames(programFolder.Path()), (std::vector<std::wstring>{L"Tool X.exe", L"tool x.exe"}));
}

// Step 2 used to insist on C:\Program Files\<name>\ and fail without it, leaving the window stuck.
TEST_F(ModeTest, AProgramInstalledElsewhereIsUpgradedWhereItIs) {
    // There is no "Tool Y" folder under Program Files, so OK has to fall back to Program Files
    // itself and leave the rest of the way to the user.
    TempFolder elsewhere(L"C:\\Tools\\Tool Y");
    elsewhere.Write(L"Tool Y.exe", "old build");
    documents.Write(L"Tool_Y(2.0).zup", testing_support::Program("new build"));
    Start();
    // Cleared before the click, so the empty list checked further down covers both the click and
    // the first OK.
    messages.Clear();
    ASSERT_TRUE(ClickFile(L"Tool_Y(2.0).zup"));
    testing_support::Press(*form, ID_CMD_OPENOK);
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(form->Dir1.Path(), WithoutSlash(programFiles.Path()));
    // From here on the job must use the folder the user opened, and not the default derived from
    // the upgrade file's name.
    form->Dir1.SetPath(elsewhere.Path());
    ASSERT_TRUE(ClickFile(L"Tool Y.exe"));
    ASSERT_TRUE(form->picFileOpen.Visible());
    testing_support::Press(*form, ID_CMD_OPENOK);
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{L"Upgrade Successful."});
    EXPECT_EQ(testing_support::ReadContent(elsewhere / L"Tool Y.exe"), testing_support::Program("new build"));
    EXPECT_EQ(testing_support::ReadContent(elsewhere / L"Tool Y_old.exe"), "old build");
}

// A user without a mouse: the arrow keys move through the files without a refusal for each one
// passed, Enter and Space choose, and the focus is where the next key is wanted.
TEST_F(ApplyFromWindowTest, AWholeUpgradeWithTheKeyboardOnly) {
    // "Another(1.0).zup" sorts before "Tool_X(1.2).zup", so Home followed by Down lands on the
    // second one. "Readme.exe" plays the same part before "Tool X.exe" in the program step.
    documents.Write(L"Another(1.0).zup", testing_support::Program("another"));
    programFolder.Write(L"Readme.exe");
    Start();
    messages.Clear();
    // Gives the identifier of the focused control, which can be compared with the resource ids.
    const auto focused = [&] { return GetDlgCtrlID(GetFocus()); };
    const auto press = [&](UINT key) { testing_support::PressKey(*form, key); };
    EXPECT_EQ(focused(), ID_FILELIST1);
    press(VK_HOME);
    press(VK_DOWN);
    EXPECT_EQ(form->FileList1.FileName(), L"Tool_X(1.2).zup");
    // Moving the selection is not choosing: the panel stays closed until Enter or Space.
    EXPECT_FALSE(form->picFileOpen.Visible());
    press(VK_RETURN);
    ASSERT_TRUE(form->picFileOpen.Visible());
    // The focus has moved to OK, so the next Enter presses the button instead of choosing in the
    // list again.
    EXPECT_EQ(focused(), ID_CMD_OPENOK);
    press(VK_RETURN);
    ASSERT_EQ(form->state.intStep, 1);
    // The panel that held the focus is gone; the focus has to return to the list or the next arrow
    // key would go nowhere.
    EXPECT_EQ(focused(), ID_FILELIST1);

    press(VK_END);  // "Readme.exe", passed without a word
    press(VK_HOME);
    EXPECT_EQ(form->FileList1.FileName(), L"Readme.exe");
    EXPECT_TRUE(messages.Messages().empty());
    // Space chooses the selected file, and only now is its name checked. The refusal names the
    // chosen file on the left and the program that was expected on the right.
    press(VK_SPACE);
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{platform::Lines(
                                       {L"You cannot upgrade with selected file. Please select",
                                        L"another file and try again. Readme.exe <> Tool X.exe"})});
    EXPECT_FALSE(form->picFileOpen.Visible());
    messages.Clear();
    press(VK_DOWN);
    EXPECT_EQ(form->FileList1.FileName(), L"Tool X.exe");
    press(VK_RETURN);
    ASSERT_TRUE(form->picFileOpen.Visible());
    EXPECT_EQ(focused(), ID_CMD_OPENOK);
    press(VK_RETURN);
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{L"Upgrade Successful."});
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X.exe"), testing_support::Program("new build"));
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X_old.exe"), "old build");
}

// The report says why in the system's own words: here, that the drive is full.
TEST_F(ApplyFromWindowTest, AFullDriveIsNamedInTheReport) {
    // The case needs a drive that really runs full, so it is skipped where none is set up.
    if (!testing_support::HasSmallTestDrive())
        GTEST_SKIP() << "no small test drive T: (scripts/test mounts a 1 MiB one when run as root)";
    TempFolder small(L"T:\\Tool X");
    small.Write(L"Tool X.exe", "old build");
    // 4 << 20 is 4,194,304 characters, about four times what a 1 MiB drive can hold. This replaces
    // the small upgrade file written by SetUp.
    documents.Write(L"Tool_X(1.2).zup", testing_support::Program(std::string(4 << 20, 'x')));
    Start();
    ASSERT_TRUE(ClickFile(L"Tool_X(1.2).zup"));
    testing_support::Press(*form, ID_CMD_OPENOK);
    // OK has opened the "Tool X" folder under Program Files, since the fixture made one. The copy
    // on the small drive has to be opened by hand.
    form->Dir1.SetPath(small.Path());
    ASSERT_TRUE(ClickFile(L"Tool X.exe"));
    messages.Clear();
    testing_support::Press(*form, ID_CMD_OPENOK);
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{Report(3, small / L"Tool X.exe",
                                                                    documents / L"Tool_X(1.2).zup", ERROR_DISK_FULL)});
    // Nothing but the program may remain: the part of the new file that did fit must be removed
    // again, and no backup may be left over.
    EXPECT_EQ(testing_support::ListNames(small.Path()), std::vector<std::wstring>{L"Tool X.exe"});
}

// Every job from the window leaves a line in the history log: done, or why not.
TEST_F(ApplyFromWindowTest, EveryJobLeavesALineInTheHistoryLog) {
    ChooseBoth();
    {
        // Lives only to the end of this block, so the first job fails on the lock and the second
        // one finds the file free.
        testing_support::HoldsLater held(programFolder / L"Tool X.exe", platform::FileChange::Kind::Attributes);
        testing_support::Press(*form, ID_CMD_OPENOK);  // fails: the program cannot be renamed
    }
    // No file is chosen again: after the failure the window has kept both choices.
    testing_support::Press(*form, ID_CMD_OPENOK);
    ASSERT_FALSE(form->Loaded());
    const std::string log = testing_support::ReadContent(appData / L"Brevlo Upgrade Manager\\history.log");
    const std::string program = platform::ToUtf8(programFolder / L"Tool X.exe");
    // The fields are separated by tabs: job, program, result, reason. 32 is the number of
    // ERROR_SHARING_VIOLATION, and the count of tries follows the reason after a semicolon. The
    // search begins at a tab, so whatever stands before the job's name is not compared.
    const size_t failed = log.find("\tupgrade\t" + program + "\tfailed at step 2\t" +
                                   platform::ToUtf8(platform::DescribeError(ERROR_SHARING_VIOLATION)) +
                                   " (32); renaming Tool X.exe needed 14 tries\t");
    // A job that went through without a retry has no reason to give, and the log writes "-" in
    // that place.
    const size_t done = log.find("\tupgrade\t" + program + "\tdone\t-\t");
    EXPECT_NE(failed, std::string::npos) << log;
    EXPECT_NE(done, std::string::npos) << log;
    // Lines are added at the end, so the failure must come first. This comparison counts only
    // together with the two before it, since a text that was not found gives the largest possible
    // position.
    EXPECT_LT(failed, done);
}

// "OK" first looks beside the program for an earlier job on it that was cut off: it is repaired
// (and the user told) before the job runs, or, when its journal is damaged, the job does not run.
TEST_F(ApplyFromWindowTest, OkFirstRepairsAnEarlierJobOnTheProgramOrStopsAtADamagedJournal) {
    programFolder.Write(L"Tool X_old.exe", testing_support::Program("older build"));
    // The journal's name is derived from the program's file name and it lies in the program's own
    // folder, which is how OK can find it without being told where to look.
    const std::wstring journal = programFolder / apply::JournalName(L"Tool X.exe");
    const std::wstring interrupted = L"A downgrade of " + programFolder / L"Tool X.exe" +
                                     L" was interrupted on 01.23.10 at 09:12. ";
    // Cut before its first change, and with no pointer left to find it at start.
    ChooseBoth();
    // Written after the program was chosen: a folder shown during that choice is searched for
    // journals too, and the repair would then have happened before OK was pressed.
    testing_support::WriteJournal({L"downgrade", L"01.23.10", L"09:12", programFolder.Path(), L"Tool X.exe",
                                   L"Tool X_old.exe", L"Tool X01.23.10.exe", L"", L"", L""},
                                  L"");
    testing_support::Press(*form, ID_CMD_OPENOK);
    // The order matters: the user hears of the repair first, then of the job that was asked for.
    // The undo had nothing to move back, as the dated file named in the journal was never made.
    EXPECT_EQ(messages.Messages(),
              (std::vector<std::wstring>{interrupted + L"It has been undone: Tool X.exe is as it was before.",
                                         L"Upgrade Successful."}));
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X.exe"), testing_support::Program("new build"));
    EXPECT_FALSE(testing_support::Exists(journal));

    // The first half left the new build in place. With the old contents restored, an upgrade that
    // wrongly ran would show at once.
    programFolder.Write(L"Tool X.exe", "old build");
    ChooseBoth();
    testing_support::WriteContent(journal, testing_support::ForgedJournal("operation=downgrade\n"));
    // Taken with the damaged journal already in the folder. Setting it aside only gives it another
    // name, so the number of files must be the same afterwards.
    const auto before = testing_support::ListNames(programFolder.Path());
    testing_support::Press(*form, ID_CMD_OPENOK);
    // Kept aside under a name of its own, for a person to look at.
    const std::wstring kept = testing_support::KeptJournal(programFolder.Path());
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(messages.Messages(),
              std::vector<std::wstring>{L"A record of an interrupted upgrade or downgrade was found, but it is "
                                        L"damaged, so nothing was done with it: " +
                                        kept});
    EXPECT_TRUE(form->Loaded());
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X.exe"), "old build");
    EXPECT_FALSE(testing_support::Exists(journal));
    // The damaged record must be kept as it was found, byte for byte.
    EXPECT_EQ(testing_support::ReadContent(kept), testing_support::ForgedJournal("operation=downgrade\n"));
    EXPECT_EQ(testing_support::ListNames(programFolder.Path()).size(), before.size());
}

// Every way a job can end, as each face states it: the command line's exit code, the history's
// result and reason, and what the window says.
TEST_F(ModeTest, EachOutcomeHasItsExitCodeHistoryLineAndWindowMessage) {
    // No job is run here. The window is needed only for MessageFor, which takes the paths in a
    // report from the state filled in below.
    Start();
    // Folder and file name are joined as they stand, so the folder needs its closing backslash:
    // "C:\Apps\" and "Tool X.exe" give the path in the expected report.
    form->state.strProgramFolder = L"C:\\Apps\\";
    form->state.strProgramFile = L"Tool X.exe";
    form->state.strUpgradeFolder = L"D:\\";
    form->state.strUpgradeFile = L"Tool_X(2.0).zup";
    using Kind = apply::Outcome::Kind;
    // The reason is filled in for each outcome, even a successful one, so the table also shows
    // where it must be ignored: a finished job has an empty reason in the history in spite of it.
    const auto outcome = [](Kind kind, std::wstring words, int step = 0, std::wstring left = {}) {
        apply::Outcome made;
        made.kind = kind;
        made.words = std::move(words);
        made.step = step;
        // Words and number are already one text here, so the expected reports use a local helper
        // instead of building the last line from an error code.
        made.reason = L"Access is denied. (5)";
        made.programLeftAt = std::move(left);
        return made;
    };
    // A change that met a brief lock is told in the history line only, after the reason.
    const auto retried = [](apply::Outcome made) {
        // The copy is changed and returned, so a row of the table can wrap an outcome without a
        // variable of its own.
        made.tries = L"renaming Tool X_old.exe needed 3 tries";
        return made;
    };
    const auto report = [](int step, const std::wstring& why) {
        return platform::Lines({L"Unable to upgrade file. Make sure the file is not write protected.",
                                L"Contact us if you continue to have problems upgrading the software.",
                                L"Process failed at Step " + std::to_wstring(step), L"C:\\Apps\\Tool X.exe",
                                L"D:\\Tool_X(2.0).zup", why});
    };
    // One row for each ending. A failure at step 2 gives exit code 12, but 20 once programLeftAt
    // says the program is no longer under its name; the window's report then gives that place
    // instead of the reason, while the history keeps the reason.
    struct Case {
        apply::Outcome outcome;
        int code;
        // The reason follows the kind: a refusal records its own words, a failure the system's
        // reason. A declined question is stored with its answer, so "Older?" becomes "Older? No.".
        // A note on retries stands alone after a success and comes after "; " where there is a
        // reason.
        std::wstring result, reason;
        // Without a value the window says nothing, as when the user has just answered no and needs
        // no message about it.
        std::optional<std::wstring> message;
    } cases[] = {
        {outcome(Kind::Done, L""), 0, L"done", L"", L"Upgrade Successful."},
        {outcome(Kind::Refused, L"Refused."), 2, L"refused", L"Refused.", L"Refused."},
        {outcome(Kind::AlreadyThisUpgrade, L"Already."), 3, L"refused", L"Already.", L"Already."},
        {outcome(Kind::OlderDeclined, L"Older?"), 2, L"refused", L"Older? No.", std::nullopt},
        {outcome(Kind::NotRepaired, L"Not repaired."), 21, L"refused", L"Not repaired.", L"Not repaired."},
        {outcome(Kind::InUse, L"In use."), 4, L"refused", L"In use.", L"In use."},
        {outcome(Kind::NeedsRights, L"Rights."), 5, L"refused", L"Rights.", L"Rights."},
        {outcome(Kind::CouldNotLook, L""), 2, L"failed at step 0", L"Access is denied. (5)",
         report(0, L"Access is denied. (5)")},
        {outcome(Kind::Failed, L"", 2), 12, L"failed at step 2", L"Access is denied. (5)",
         report(2, L"Access is denied. (5)")},
        {outcome(Kind::Failed, L"", 2, L"C:\\Apps\\Tool X_old.exe"), 20, L"failed at step 2", L"Access is denied. (5)",
         report(2, L"The program could not be put back under its name: it is now C:\\Apps\\Tool X_old.exe.")},
        {outcome(Kind::InternalError, L"broken"), 30, L"internal error", L"broken", L"Internal error: broken."},
        {retried(outcome(Kind::Done, L"")), 0, L"done", L"renaming Tool X_old.exe needed 3 tries", L"Upgrade Successful."},
        {retried(outcome(Kind::Failed, L"", 2)), 12, L"failed at step 2",
         L"Access is denied. (5); renaming Tool X_old.exe needed 3 tries", report(2, L"Access is denied. (5)")},
    };
    for (const Case& c : cases) {
        // Names the row in a failed check, since the loop gives no other sign of which one it was.
        const std::string why = platform::ToUtf8(c.result + L" " + c.reason);
        EXPECT_EQ(command_line::ExitCodeOf(c.outcome), c.code) << why;
        EXPECT_EQ(apply::HistoryResult(c.outcome), c.result) << why;
        EXPECT_EQ(apply::HistoryReason(c.outcome), c.reason) << why;
        EXPECT_EQ(form->MessageFor(c.outcome), c.message) << why;
    }
}

// Two failures in a row, from the window: the report's last line says where the program is, and
// the next start finishes the job before the window shows.
TEST_F(ApplyFromWindowTest, ARenameThatFailsAndItsUndoTooNameWhereTheProgramIsAndTheNextStartMendsIt) {
    ChooseBoth();
    const std::wstring programPath = programFolder / L"Tool X.exe";
    {
        // Fails any rename that ends at the program's name. The first rename, from the program to
        // its backup, has another target and goes through. Putting the new file in place then
        // fails, and so does the undo, which has the same target.
        const testing_support::FailChangesWhere fail(
            [&](const platform::FileChange& change) {
                return change.kind == platform::FileChange::Kind::Rename && platform::EqualsNoCase(change.target, programPath);
            },
            ERROR_SHARING_VIOLATION);
        testing_support::Press(*form, ID_CMD_OPENOK);
    }
    const std::wstring backup = programFolder / L"Tool X_old.exe";
    EXPECT_EQ(messages.Messages(),
              std::vector<std::wstring>{platform::Lines(
                  {L"Unable to upgrade file. Make sure the file is not write protected.",
                   L"Contact us if you continue to have problems upgrading the software.", L"Process failed at Step 3",
                   programPath, documents / L"Tool_X(1.2).zup",
                   L"The program could not be put back under its name: it is now " + backup + L"."})});
    EXPECT_TRUE(form->Loaded());
    // Both failures leave the folder without a program under its own name; its contents are in the
    // backup, as the report says.
    EXPECT_FALSE(testing_support::Exists(programPath));
    messages.Clear();
    // The failing renames ended with the block above, so the repair at this start can finish what
    // the job could not.
    Start();
    ASSERT_EQ(messages.Messages().size(), 2u);
    // Only the second message is about the outcome, so the size is asserted first.
    EXPECT_NE(messages.Messages()[1].find(L"It has been finished: Tool X.exe is the new version"), std::wstring::npos);
    EXPECT_EQ(testing_support::ReadContent(programPath), testing_support::Program("new build"));
    EXPECT_EQ(testing_support::ReadContent(backup), "old build");
}

// A program in use is refused from the window before anything changes; the panel stays, and "OK"
// does the job once the program is closed.
TEST_F(ApplyFromWindowTest, AProgramInUseIsRefusedAndOkAgainUpgradesItOnceClosed) {
    const std::wstring program = programFolder / L"Tool X.exe";
    // One way for a program to be in use. Arrange returns the process that holds the file, or
    // nothing where the fault layer only pretends; the caller keeps the result for as long as the
    // program is to be in use.
    struct Case {
        const char* what;
        std::function<std::optional<testing_support::OtherProcess>(testing_support::WindowsAsItIs&)> arrange;
    } cases[] = {
        {"the program runs, for real",
         [&](testing_support::WindowsAsItIs&) -> std::optional<testing_support::OtherProcess> {
             return testing_support::OtherProcess::Running(program);
         }},
        {"another program keeps it open",
         [&](testing_support::WindowsAsItIs&) -> std::optional<testing_support::OtherProcess> {
             return testing_support::OtherProcess::Holding(program);
         }},
        {"another program keeps it open sharing nothing, so that it cannot even be read",
         [&](testing_support::WindowsAsItIs&) -> std::optional<testing_support::OtherProcess> {
             return testing_support::OtherProcess::Holding(program, 60, 0);
         }},
        {"the program runs, as the fault layer has it: it could be renamed",
         [&](testing_support::WindowsAsItIs& windows) -> std::optional<testing_support::OtherProcess> {
             windows.Running(program);
             return std::nullopt;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before ended with a successful upgrade. Both files are put back to the starting
        // point, as a leftover backup would spoil the listing checked below.
        programFolder.Write(L"Tool X.exe", "old build");
        DeleteFileW((programFolder / L"Tool X_old.exe").c_str());
        ChooseBoth();
        std::string before = testing_support::ReadContent(program);
        {
            testing_support::WindowsAsItIs windows;
            // Kept in a variable although it is not used again: the process must last through the
            // press of OK, and a discarded result would be gone before it.
            const auto other = c.arrange(windows);
            // A program that runs is another file now; one held sharing nothing cannot be read.
            const std::string arranged = testing_support::ReadContent(program);
            // ReadContent answers "<missing>" for a file it cannot read. In that case the contents
            // read before the hold are the ones to compare with.
            if (arranged != "<missing>") before = arranged;
            testing_support::Press(*form, ID_CMD_OPENOK);
        }
        EXPECT_EQ(messages.Messages(),
                  std::vector<std::wstring>{program + L" is in use. Close it, then press OK again. Nothing was changed."});
        EXPECT_TRUE(form->Loaded());
        EXPECT_TRUE(form->picFileOpen.Visible());
        EXPECT_EQ(testing_support::ReadContent(program), before);
        // No backup and no temporary file: the refusal came before the job's first change.
        EXPECT_EQ(testing_support::ListNames(programFolder.Path()), std::vector<std::wstring>{L"Tool X.exe"});
        messages.Clear();
        // The same window and the same choices; only the hold is gone.
        testing_support::Press(*form, ID_CMD_OPENOK);
        EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{L"Upgrade Successful."});
        EXPECT_FALSE(form->Loaded());
    }
}

// A folder the user may not change: the system's prompt asks for the rights (declined here), with
// the window kept on its step and nothing changed.
class RightsFromWindowTest : public ApplyFromWindowTest {
protected:
    // Shared ending of the tests below, whichever way the folder was closed to the user. It
    // belongs after the block that denies the rights, so that the folder can be listed and read
    // again.
    void ExpectAskedForRights() {
        // One press must ask exactly once. This is an ASSERT because the next check reads the
        // first entry.
        ASSERT_EQ(asked.size(), 1u);
        // A search from the end limited to position 0 finds the text only at the very start. The
        // rest of the command line is left unchecked.
        EXPECT_EQ(asked[0].rfind(L"\"/upgrade\" ", 0), 0u) << platform::ToUtf8(asked[0]);
        EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{L"Administrator rights were not given. Nothing was changed."});
        EXPECT_TRUE(form->Loaded());
        EXPECT_EQ(form->state.intStep, 1);
        EXPECT_EQ(testing_support::ListNames(programFolder.Path()), std::vector<std::wstring>{L"Tool X.exe"});
        EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X.exe"), "old build");
    }
    // Declared before the replacement that writes to it, so it is made first and destroyed last.
    std::vector<std::wstring> asked;
    // Stands in for the system's prompt and behaves like a user who declines it: the parameters
    // are noted, then the cancelled error is thrown, so no second process starts.
    const platform::Seam<platform::Child(HWND__*, const std::wstring&)>::Replacement declined =
        platform::StartElevatedSeam().Replace([this](HWND__*, const std::wstring& parameters) -> platform::Child {
            asked.push_back(parameters);
            platform::ThrowError(platform::kCancelled, L"Start with administrator rights");
        });
};

TEST_F(RightsFromWindowTest, AFolderWithoutRightsAsTheFaultLayerHasIt) {
    ChooseBoth();
    {
        testing_support::WindowsAsItIs windows;
        // In force only inside this block, which is all the job needs to meet it.
        windows.NoRights(programFolder.Path());
        testing_support::Press(*form, ID_CMD_OPENOK);
    }
    ExpectAskedForRights();
}

// The lock taken, but the job's first journal denied: that too is a folder the window may not
// change, before anything changed in it.
TEST_F(RightsFromWindowTest, AJournalDeniedOnceTheLockIsTakenAsksForRights) {
    ChooseBoth();
    {
        const std::wstring lock = programFolder / apply::LockName(L"Tool X.exe");
        // Denies new files whose path begins with the program's folder, apart from the lock. Files
        // made elsewhere are let through, so the denial strikes where the job has its lock and
        // wants to write its journal.
        const testing_support::FailChangesWhere journalDenied(
            [&](const platform::FileChange& change) {
                return change.kind == platform::FileChange::Kind::Create && change.path != lock &&
                       change.path.rfind(programFolder.Path(), 0) == 0;
            },
            ERROR_ACCESS_DENIED);
        testing_support::Press(*form, ID_CMD_OPENOK);
    }
    ExpectAskedForRights();
}

// Made unchangeable from the host, as no rights make it on Windows.
TEST_F(RightsFromWindowTest, AFolderThatCannotBeChangedForReal) {
    ChooseBoth();
    {
        const testing_support::UnchangeableFolder unchangeable(programFolder.Path());
        // Not every environment can close a folder for real, so the test gives way where it could
        // not be done.
        if (!unchangeable.Made()) GTEST_SKIP() << unchangeable.kWhyNot;
        testing_support::Press(*form, ID_CMD_OPENOK);
    }
    ExpectAskedForRights();
}

// A scanner holds the previous backup for a while: the window waits it out, and the history line
// says how many tries the rename took.
TEST_F(ApplyFromWindowTest, ABriefLockIsWaitedOutAndTheHistorySaysHowManyTries) {
    programFolder.Write(L"Tool X_old.exe", testing_support::Program("older build"));
    ChooseBoth();
    testing_support::Pauses pauses;
    // Starts as true so the check below also fails if no pause ever happened.
    bool takesInput = true;
    // Looks at the window during each wait. A disabled window takes no clicks or keys, so the user
    // cannot start a second job on top of the waiting one.
    pauses.onPause = [&](unsigned long) { takesInput = IsWindowEnabled(form->Handle()); };
    {
        testing_support::WindowsAsItIs windows;
        // Four tries meet the scanner and the fifth gets through. That makes four waits, each
        // twice as long as the one before: 100, 200, 400 and 800, together 1500.
        windows.Scanned(programFolder / L"Tool X_old.exe", 4);
        testing_support::Press(*form, ID_CMD_OPENOK);
    }
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{L"Upgrade Successful."});
    EXPECT_EQ(pauses.Each(), (std::vector<unsigned long>{100, 200, 400, 800}));
    EXPECT_FALSE(takesInput) << "no second action may start while the job waits";
    const std::string log = testing_support::ReadContent(appData / L"Brevlo Upgrade Manager\\history.log");
    // The history counts tries and not waits, so four pauses are written as "5 tries".
    EXPECT_NE(log.find("\tdone\topening Tool X_old.exe needed 5 tries\t"), std::string::npos) << log;
}

// A job cut between its renames leaves no program to click: shown while a program is chosen,
// its folder's journal is found, the job repaired, the user told, and the program listed again.
TEST_F(ApplyFromWindowTest, AFolderShownWithAJobCutBetweenItsRenamesIsRepairedAndListedAgain) {
    // Rebuilds the folder as an upgrade leaves it between its two renames: the program already
    // moved to "_old", the new build still under its temporary name, and nothing called "Tool
    // X.exe".
    DeleteFileW((programFolder / L"Tool X.exe").c_str());
    programFolder.Write(L"Tool X_old.exe", testing_support::Program("older build"));
    programFolder.Write(L"~bum00000001.tmp", testing_support::Program("new build"));
    // The size and the SHA-256 are computed from the same contents as the temporary file, so the
    // record and the file agree and the repair can go forward instead of back.
    testing_support::WriteJournal({L"upgrade", L"01.23.10", L"09:12", programFolder.Path(), L"Tool X.exe",
                                   L"Tool X_old.exe", L"~bum00000001.tmp", L"",
                                   std::to_wstring(testing_support::Program("new build").size()),
                                   platform::FromUtf8(platform::Sha256Of(testing_support::Program("new build")))},
                                  L"");
    Start();
    // Downgrade mode lists programs at once, so the folder can be shown in the program step
    // without choosing an upgrade file.
    testing_support::ChooseMenu(form->Handle(), ID_MNU_OPT_DOWNGRADE);
    messages.Clear();
    // Showing the folder is enough to set off the repair; nothing is clicked and OK is not
    // pressed.
    form->Dir1.SetPath(platform::WithoutTrailingSlash(programFolder.Path()));
    EXPECT_EQ(messages.Messages(),
              std::vector<std::wstring>{L"An upgrade of " + programFolder / L"Tool X.exe" +
                                        L" was interrupted on 01.23.10 at 09:12. It has been finished: Tool X.exe is "
                                        L"the new version, and Tool X_old.exe the previous one."});
    // "Tool X.exe" appears only if the list is read again after the repair. Read before it, the
    // folder had just the "_old" program to show.
    EXPECT_EQ(form->FileList1.Items(), (std::vector<std::wstring>{L"Tool X.exe", L"Tool X_old.exe"}));
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X.exe"), testing_support::Program("new build"));
}
