/*
 * Drives the form's drive, folder and file lists over folders on disk and checks that they stay in
 * step with state.strCurrentFolder. A change starts at the drive or folder list, by a call or by a
 * user's click, and is then looked for in the file list and the state. Failures are checked by the
 * exact list of messages, so one too many fails the test as well as one too few; messages is
 * cleared first for that reason.
 */
#include <windows.h>

#include "platform/os/failure.h"
#include "platform/os/text.h"
#include "support/form_fixture.h"
#include "support/user.h"
#include "window/resource_ids.h"

using testing_support::FormTest;
using testing_support::IndexOf;

namespace {

int DriveIndex(frmUpgrade& form, wchar_t letter) {
    const auto items = form.Drive1.Items();
    for (size_t i = 0; i < items.size(); ++i)
        if (towupper(items[i][0]) == letter) return static_cast<int>(i);
    return -1;
}

// Puts back the folder behind R: for the tests that follow.
struct RemovableDrive {
    RemovableDrive() { CreateDirectoryW(testing_support::RemovableDriveFolder().c_str(), nullptr); }
    // Runs also when a failed ASSERT leaves the test early; if the folder is still there,
    // CreateDirectoryW fails and changes nothing.
    ~RemovableDrive() { CreateDirectoryW(testing_support::RemovableDriveFolder().c_str(), nullptr); }
    void Remove() { testing_support::RemoveTree(testing_support::RemovableDriveFolder()); }
};

}  // namespace

TEST_F(FormTest, CurrentFolderEndsInOneBackslashAtARootAndElsewhere) {
    const std::wstring tools = documents.MakeFolder(L"Tools");
    Start();
    form->Dir1.SetPath(L"C:\\");
    EXPECT_EQ(form->state.strCurrentFolder, L"C:\\");
    EXPECT_EQ(form->FileList1.Path(), L"C:\\");
    form->Dir1.SetPath(tools);
    EXPECT_EQ(form->state.strCurrentFolder, tools);
    EXPECT_EQ(form->FileList1.Path(), WithoutSlash(tools));
}

TEST_F(FormTest, AnUnavailableDriveReturnsToTheDriveLastShown) {
    Start();
    messages.Clear();
    testing_support::ChooseComboItem(form->Child(ID_DRIVE1), DriveIndex(*form, L'Q'));
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{L"This Drive is currently unavailable."});
    EXPECT_EQ(form->Drive1.Drive(), L"C:");
    EXPECT_EQ(form->Dir1.Path(), WithoutSlash(documents.Path()));
    EXPECT_EQ(form->state.strCurrentFolder, documents.Path());
    EXPECT_TRUE(form->Loaded());
}

TEST_F(FormTest, ADriveWhoseFolderWentAwayAfterListingIsUnavailable) {
    RemovableDrive drive;
    Start();
    // R: must be in the list before its folder goes, or the choice below would test a missing item
    // instead of a failed opening.
    ASSERT_GE(DriveIndex(*form, L'R'), 0);
    drive.Remove();
    messages.Clear();
    testing_support::ChooseComboItem(form->Child(ID_DRIVE1), DriveIndex(*form, L'R'));
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{L"This Drive is currently unavailable."});
    EXPECT_EQ(form->Drive1.Drive(), L"C:");
    EXPECT_EQ(form->state.strCurrentFolder, documents.Path());
}

TEST_F(FormTest, WhenTheDriveLastShownIsGoneTooTheSecondMessageFollows) {
    RemovableDrive drive;
    Start();
    // Makes R: the drive to return to, so that once Q: fails the return fails too.
    form->Drive1.SetDrive(L"R:");
    ASSERT_EQ(form->state.strCurrentFolder, L"R:\\");
    drive.Remove();
    messages.Clear();
    testing_support::ChooseComboItem(form->Child(ID_DRIVE1), DriveIndex(*form, L'Q'));
    EXPECT_EQ(messages.Messages(),
              (std::vector<std::wstring>{L"This Drive is currently unavailable.", L"A:\\ not accesssible."}));
    EXPECT_TRUE(form->Loaded());
}

TEST_F(FormTest, AFolderChangeKeepsThePattern) {
    documents.Write(L"Tools\\Tool X.exe");
    documents.Write(L"Tools\\Tool_X.zup");
    Start();
    form->FileList1.SetPattern(L"*.exe");
    testing_support::DoubleClickListItem(form->Child(ID_DIR1), IndexOf(form->Dir1.Items(), L"Tools"));
    EXPECT_EQ(form->state.strCurrentFolder, documents / L"Tools\\");
    EXPECT_EQ(form->FileList1.Pattern(), L"*.exe");
    // The .zup file in the same folder shows that the pattern was applied to the new list, not
    // merely kept.
    EXPECT_EQ(form->FileList1.Items(), std::vector<std::wstring>{L"Tool X.exe"});
}

TEST_F(FormTest, AClickInTheFolderListRereadsTheOpenFolder) {
    documents.MakeFolder(L"Sub");
    Start();
    documents.Write(L"arrived later.zup");
    // Still empty, so the file found below can only have come from the click's rereading.
    EXPECT_TRUE(form->FileList1.Items().empty());
    testing_support::ClickListItem(form->Child(ID_DIR1), IndexOf(form->Dir1.Items(), L"Sub"));
    EXPECT_EQ(form->Dir1.Path(), WithoutSlash(documents.Path()));
    EXPECT_EQ(form->FileList1.Items(), std::vector<std::wstring>{L"arrived later.zup"});
}

TEST_F(FormTest, NonAsciiNamesAreListedAndReadBackExactly) {
    documents.Write(L"Données_Ünïcode.zup");
    documents.MakeFolder(L"Dossier été");
    Start();
    EXPECT_EQ(form->FileList1.Items(), std::vector<std::wstring>{L"Données_Ünïcode.zup"});
    testing_support::ClickListItem(form->Child(ID_FILELIST1), 0);
    EXPECT_EQ(form->FileList1.FileName(), L"Données_Ünïcode.zup");
    testing_support::DoubleClickListItem(form->Child(ID_DIR1), IndexOf(form->Dir1.Items(), L"Dossier été"));
    EXPECT_EQ(form->state.strCurrentFolder, documents / L"Dossier été\\");
}

TEST_F(FormTest, AFailureNoRecoveryCatchesEndsTheProgramWithAnErrorBox) {
    const std::wstring open = documents.MakeFolder(L"Open");
    documents.MakeFolder(L"Open\\Sub");
    Start();
    form->Dir1.SetPath(open);
    // The list still shows Sub after its folder is gone; the click rereads the open folder, and
    // that listing fails with error 3, path not found.
    testing_support::RemoveTree(open);
    messages.Clear();
    testing_support::ClickListItem(form->Child(ID_DIR1), IndexOf(form->Dir1.Items(), L"Sub"));
    // The box names the operation that failed and where, beside the system's number and words.
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{L"Run-time error 3:\r\n" + platform::DescribeError(3) +
                                                             L"\r\nList: " + open + L"*"});
    EXPECT_FALSE(form->Loaded());
}
