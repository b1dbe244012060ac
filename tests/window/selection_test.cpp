#include <windows.h>

#include "platform/failure.h"
#include "platform/text.h"
#include "support/form_fixture.h"
#include "support/user.h"
#include "window/resource_ids.h"

using testing_support::FormTest;
using testing_support::TempFolder;

namespace {

const std::wstring kWrongProgram = L"You've selected the wrong file. Please choose the Program File.";
const std::wstring kNoBackup = L"Backup copy of the program does not exist. Downgrade not possible.";

class SelectionTest : public FormTest {
protected:
    // Upgrade mode, step 1, with the base name "Tool X" and the lists on folder.
    void ToProgramStep(const std::wstring& folder) {
        form->state.strBaseName = L"Tool X";
        form->state.intStep = 1;
        form->FileList1.SetPattern(L"*.exe");
        form->Dir1.SetPath(folder);
        messages.Clear();
    }
    void ToDowngrade(const std::wstring& folder) {
        testing_support::ChooseMenu(form->Handle(), ID_MNU_OPT_DOWNGRADE);
        form->Dir1.SetPath(folder);
        messages.Clear();
    }
};

}  // namespace

TEST_F(SelectionTest, ChoosingTheUpgradeFileDerivesTheBaseName) {
    documents.Write(L"Tool_X(1.2).zup");
    Start();
    messages.Clear();
    ASSERT_TRUE(ClickFile(L"Tool_X(1.2).zup"));
    const auto& state = form->state;
    EXPECT_EQ(state.strSelectedName, L"Tool_X(1.2).zup");
    EXPECT_EQ(state.strBaseName, L"Tool X");
    EXPECT_EQ(state.strUpgradeFolder, documents.Path());
    EXPECT_EQ(state.strUpgradeFile, L"Tool_X(1.2).zup");
    EXPECT_EQ(form->Caption(), L"Selecting... Tool_X(1.2).zup");
    EXPECT_EQ(form->lblOpenFileName.Caption(), L"Tool_X(1.2).zup");
    EXPECT_EQ(form->lbl[0].Caption(), L"Upgrade File = Tool_X(1.2).zup");
    EXPECT_FALSE(form->lbl[0].Visible());
    EXPECT_TRUE(form->picFileOpen.Visible());
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(SelectionTest, AProgramFileMatchingTheBaseNameExactlyIsAccepted) {
    // Names differing in letter case only are one file to Windows: two folders.
    documents.Write(L"lower\\tool x.exe");
    documents.Write(L"Tool X.exe");
    Start();
    ToProgramStep(documents / L"lower");

    ASSERT_TRUE(ClickFile(L"tool x.exe"));
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{platform::Lines(
                                       {L"You cannot upgrade with selected file. Please select",
                                        L"another file and try again. tool x.exe <> Tool X.exe"})});
    EXPECT_FALSE(form->picFileOpen.Visible());
    EXPECT_EQ(form->lbl[1].Caption(), L"Upgrade File = tool x.exe");

    form->Dir1.SetPath(documents.Path());
    messages.Clear();
    ASSERT_TRUE(ClickFile(L"Tool X.exe"));
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_TRUE(form->picFileOpen.Visible());
    EXPECT_EQ(form->state.strProgramFile, L"");  // formed by the upgrade itself
}

// The default program folder must not stay in force when the user picks the program elsewhere:
// "OK" would then change a file the user never chose.
TEST_F(SelectionTest, TheProgramFolderIsWhereTheProgramFileWasClicked) {
    const std::wstring elsewhere = documents.MakeFolder(L"Elsewhere");
    documents.Write(L"Elsewhere\\Tool X.exe");
    Start();
    ToProgramStep(elsewhere);
    form->state.strProgramFolder = L"C:\\Program Files\\Tool X\\";
    ASSERT_TRUE(ClickFile(L"Tool X.exe"));
    EXPECT_EQ(form->state.strProgramFolder, elsewhere);
    EXPECT_TRUE(form->picFileOpen.Visible());
}

TEST_F(SelectionTest, NamesWithoutTheirMarkerAreRefused) {
    documents.Write(L"TOOL.ZUP");
    documents.Write(L"Tool X.EXE");
    struct Case {
        const char* why;
        int step;
        const wchar_t* file;
        std::wstring message;
    } cases[] = {
        {"upgrade file without \"(\" or \".zup\"", 0, L"TOOL.ZUP",
         L"You've selected the wrong file. Please choose the Upgrade File."},
        {"program file without \".exe\"", 1, L"Tool X.EXE", kWrongProgram},
    };
    for (const Case& c : cases) {
        Start();
        form->state.intStep = c.step;
        form->state.strBaseName = L"Tool X";
        form->FileList1.SetPattern(c.step ? L"*.exe" : L"*.zup");
        messages.Clear();
        ASSERT_TRUE(ClickFile(c.file)) << c.why;
        EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{c.message}) << c.why;
        EXPECT_FALSE(form->picFileOpen.Visible()) << c.why;
        EXPECT_EQ(form->state.strBaseName, L"Tool X") << c.why;
    }
}

TEST_F(SelectionTest, DowngradeNeedsAProgramFileWithItsBackup) {
    // Names differing in letter case only are one file to Windows: a folder for each case.
    struct Case {
        std::vector<const wchar_t*> files;  // the first is clicked
        std::vector<std::wstring> messages;
        const wchar_t* backupName;
    } cases[] = {
        {{L"Tool X.exe", L"Tool X_old.exe"}, {}, L"Tool X_old.exe"},
        {{L"Tool X_old.exe"}, {kWrongProgram}, L"Tool X_old_old.exe"},
        {{L"Tool X.exe"}, {kNoBackup}, L"Tool X_old.exe"},
        // "_old" is looked for in this letter case only
        {{L"Tool X_OLD.exe", L"Tool X_OLD_old.exe"}, {}, L"Tool X_OLD_old.exe"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        for (const wchar_t* file : c.files) folder.Write(file);
        // A backup is found hidden and read-only too.
        if (c.files.size() > 1) testing_support::SetAttributes(folder / c.files[1], FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
        const std::string why = platform::ToUtf8(c.files[0]);
        Start();
        ToDowngrade(folder.Path());
        ASSERT_TRUE(ClickFile(c.files[0])) << why;
        EXPECT_EQ(messages.Messages(), c.messages) << why;
        EXPECT_EQ(form->picFileOpen.Visible(), c.messages.empty()) << why;
        EXPECT_EQ(form->state.strProgramFolder, folder.Path()) << why;
        EXPECT_EQ(form->state.strProgramFile, c.files[0]) << why;
        EXPECT_EQ(form->state.strBackupName, c.backupName) << why;
        EXPECT_EQ(form->lbl[0].Caption(), std::wstring(L"Downgrade File = ") + c.files[0]) << why;
    }
}

TEST_F(SelectionTest, AFolderThatVanishedDuringADowngradeSelectionIsReported) {
    const std::wstring folder = documents.MakeFolder(L"Tool X");
    documents.Write(L"Tool X\\Tool X.exe");
    Start();
    ToDowngrade(folder);
    testing_support::RemoveTree(folder);
    ASSERT_TRUE(ClickFile(L"Tool X.exe"));
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{platform::DescribeError(ERROR_PATH_NOT_FOUND)});
    EXPECT_FALSE(form->picFileOpen.Visible());
    EXPECT_TRUE(form->Loaded());
}

TEST_F(SelectionTest, ARefusedClickLeavesAnEarlierPanelShown) {
    documents.Write(L"Tool X.exe");
    documents.Write(L"Tool X_old.exe");
    documents.Write(L"Other.exe");
    Start();
    ToDowngrade(documents.Path());
    ASSERT_TRUE(ClickFile(L"Tool X.exe"));
    ASSERT_TRUE(form->picFileOpen.Visible());
    ASSERT_TRUE(ClickFile(L"Other.exe"));
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{kNoBackup});
    EXPECT_TRUE(form->picFileOpen.Visible());
    EXPECT_EQ(form->state.strProgramFile, L"Other.exe");  // the refused click's fields stay written
    EXPECT_EQ(form->state.strBaseName, L"Other");
}
