#include <windows.h>

#include "platform/text.h"
#include "support/form_fixture.h"
#include "support/user.h"
#include "window/resource_ids.h"

using testing_support::FormTest;
using testing_support::TempFolder;

namespace {

const std::wstring kHelpU0 = L"Upgrading - Step 1: Browse to and Select the Upgrade File, then click OK";
const std::wstring kHelpU1 = L"Upgrading - Step 2: Browse to and Select the Program File, then click OK.";
const std::wstring kHelpD = L"Downgrading - Step 1: Browse to and select the Program File, then click OK";

class ModeTest : public FormTest {
protected:
    void ChooseUpgradeFile() {
        documents.Write(L"Tool_X(1.2).zup");
        Start();
        ASSERT_TRUE(ClickFile(L"Tool_X(1.2).zup"));
        messages.Clear();
    }
    void Menu(int id) { testing_support::ChooseMenu(form->Handle(), id); }
};

}  // namespace

TEST_F(ModeTest, OkOnTheUpgradeFileOpensTheDefaultProgramFolder) {
    TempFolder programFolder(L"C:\\Program Files\\Tool X");
    programFolder.Write(L"Tool X.exe");
    programFolder.Write(L"Tool X.txt");
    ChooseUpgradeFile();
    form->cmdOpenOK.Click();

    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(form->state.intStep, 1);
    EXPECT_EQ(form->state.strProgramFolder, L"C:\\Program Files\\Tool X\\");
    EXPECT_EQ(form->state.strCurrentFolder, L"C:\\Program Files\\Tool X\\");
    EXPECT_EQ(form->Dir1.Path(), L"C:\\Program Files\\Tool X");
    EXPECT_EQ(form->FileList1.Pattern(), L"*.exe");
    EXPECT_EQ(form->FileList1.Items(), std::vector<std::wstring>{L"Tool X.exe"});
    EXPECT_EQ(form->lblHelp.Caption(), kHelpU1);
    EXPECT_TRUE(form->lbl[0].Visible());
    EXPECT_EQ(form->lbl[0].Caption(), L"Upgrade File = Tool_X(1.2).zup");
    EXPECT_FALSE(form->picFileOpen.Visible());
    EXPECT_TRUE(form->Loaded());

    // A folder change from here on still lists programs only.
    testing_support::DoubleClickListItem(form->Child(ID_DIR1), 0);
    EXPECT_EQ(form->FileList1.Pattern(), L"*.exe");
}

TEST_F(ModeTest, OkWithoutTheDefaultProgramFolderReportsStepZero) {
    ChooseUpgradeFile();
    form->cmdOpenOK.Click();
    EXPECT_EQ(messages.Messages(),
              std::vector<std::wstring>{platform::Lines(
                  {L"Unable to upgrade file. Make sure the file is not write protected.",
                   L"Contact us if you continue to have problems upgrading the software.", L"Process failed at Step 0",
                   L"C:\\Program Files\\Tool X\\", documents / L"Tool_X(1.2).zup"})});
    EXPECT_EQ(form->state.intStep, 0);
    EXPECT_EQ(form->state.intDowngradeMode, 0);
    EXPECT_EQ(form->FileList1.Pattern(), L"*.exe");
    EXPECT_TRUE(form->picFileOpen.Visible());
    EXPECT_TRUE(form->Loaded());
}

TEST_F(ModeTest, DowngradeMenuThenUpgradeMenuReturnsToTheFirstStep) {
    TempFolder programFolder(L"C:\\Program Files\\Tool X");
    ChooseUpgradeFile();
    form->cmdOpenOK.Click();
    ASSERT_EQ(form->state.intStep, 1);

    Menu(ID_MNU_OPT_DOWNGRADE);
    EXPECT_EQ(form->state.intDowngradeMode, 1);
    EXPECT_EQ(form->state.intStep, 1);
    EXPECT_EQ(form->lblHelp.Caption(), kHelpD);
    EXPECT_EQ(form->FileList1.Pattern(), L"*.exe");
    EXPECT_EQ(form->Dir1.Path(), L"C:\\Program Files");
    EXPECT_TRUE(form->mnuOptUpgrade.Enabled());
    EXPECT_FALSE(form->mnuOptDowngrade.Enabled());

    Menu(ID_MNU_OPT_UPGRADE);
    EXPECT_EQ(form->state.intDowngradeMode, 0);
    EXPECT_EQ(form->state.intStep, 0);
    EXPECT_EQ(form->lblHelp.Caption(), kHelpU0);
    EXPECT_EQ(form->FileList1.Pattern(), L"*.zup");
    EXPECT_EQ(form->Dir1.Path(), L"C:\\Program Files");  // the lists stay where they are
    EXPECT_FALSE(form->mnuOptUpgrade.Enabled());
    EXPECT_TRUE(form->mnuOptDowngrade.Enabled());
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(ModeTest, ADowngradeChosenInStepTwoWritesTheSecondLabel) {
    TempFolder programFolder(L"C:\\Program Files\\Tool X");
    programFolder.Write(L"Tool X.exe");
    programFolder.Write(L"Tool X_old.exe");
    ChooseUpgradeFile();
    form->cmdOpenOK.Click();
    Menu(ID_MNU_OPT_DOWNGRADE);
    form->Dir1.SetPath(programFolder.Path());
    ASSERT_TRUE(ClickFile(L"Tool X.exe"));
    EXPECT_EQ(form->lbl[1].Caption(), L"Downgrade File = Tool X.exe");
    EXPECT_EQ(form->lbl[0].Caption(), L"Upgrade File = Tool_X(1.2).zup");
    EXPECT_TRUE(form->picFileOpen.Visible());
}

TEST_F(ModeTest, ReturnToListHidesThePanelAndChangesOnlyTheCaption) {
    ChooseUpgradeFile();
    const auto before = form->state;
    form->cmdOpenBack.Click();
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

std::wstring Report(int step, const std::wstring& program, const std::wstring& upgrade) {
    return platform::Lines({L"Unable to upgrade file. Make sure the file is not write protected.",
                            L"Contact us if you continue to have problems upgrading the software.",
                            L"Process failed at Step " + std::to_wstring(step), program, upgrade});
}

class ApplyFromWindowTest : public ModeTest {
protected:
    void SetUp() override {
        programFolder.Write(L"Tool X.exe", "old build");
        documents.Write(L"Tool_X(1.2).zup", "new build");
    }
    // Through the window: the upgrade file, "OK", the program file, and back to the caller for "OK".
    void ChooseBoth(const wchar_t* programFile = L"Tool X.exe") {
        Start();
        ASSERT_TRUE(ClickFile(L"Tool_X(1.2).zup"));
        form->cmdOpenOK.Click();
        ASSERT_EQ(form->state.intStep, 1);
        ASSERT_TRUE(ClickFile(programFile));
        ASSERT_TRUE(form->picFileOpen.Visible());
        messages.Clear();
    }
    void ChooseForDowngrade(const wchar_t* programFile) {
        Start();
        Menu(ID_MNU_OPT_DOWNGRADE);
        form->Dir1.SetPath(programFolder.Path());
        messages.Clear();
        ASSERT_TRUE(ClickFile(programFile));
    }

    TempFolder programFolder{L"C:\\Program Files\\Tool X"};
    testing_support::FixedDate date{{2010, 1, 23}};
};

}  // namespace

TEST_F(ApplyFromWindowTest, AnUpgradeEndsTheProgramWithTheFilesInPlace) {
    ChooseBoth();
    form->cmdOpenOK.Click();
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{L"Upgrade Successful."});
    EXPECT_FALSE(form->Loaded());
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X.exe"), "new build");
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X_old.exe"), "old build");
}

TEST_F(ApplyFromWindowTest, TheUpgradeWorksOnTheBaseNameNotTheClickedName) {
    programFolder.Write(L"Tool X.exe.exe", "clicked");
    ChooseBoth(L"Tool X.exe.exe");
    form->cmdOpenOK.Click();
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{L"Upgrade Successful."});
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X.exe"), "new build");
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X.exe.exe"), "clicked");
}

TEST_F(ApplyFromWindowTest, AFailedUpgradeReportsItsStepAndKeepsTheWindow) {
    ChooseBoth();
    DeleteFileW((documents / L"Tool_X(1.2).zup").c_str());
    form->cmdOpenOK.Click();
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{Report(3, programFolder / L"Tool X.exe",
                                                                    documents / L"Tool_X(1.2).zup")});
    EXPECT_TRUE(form->Loaded());
    EXPECT_TRUE(form->picFileOpen.Visible());
    EXPECT_EQ(form->state.intStep, 1);
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X.exe"), "old build");
}

TEST_F(ApplyFromWindowTest, ADowngradeRestoresTheBackupAndASecondOneIsRefused) {
    programFolder.Write(L"Tool X_old.exe", "older build");
    ChooseForDowngrade(L"Tool X.exe");
    form->cmdOpenOK.Click();
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{L"Downgrade Successful."});
    EXPECT_FALSE(form->Loaded());
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X.exe"), "older build");
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X01.23.10.exe"), "old build");
    EXPECT_FALSE(testing_support::Exists(programFolder / L"Tool X_old.exe"));

    ChooseForDowngrade(L"Tool X.exe");
    EXPECT_EQ(messages.Messages(),
              std::vector<std::wstring>{L"Backup copy of the program does not exist. Downgrade not possible."});
    EXPECT_FALSE(form->picFileOpen.Visible());
}

TEST_F(ApplyFromWindowTest, ABackupGoneBeforeOkFailsAtStepZeroWithNothingChanged) {
    programFolder.Write(L"Tool X_old.exe", "older build");
    ChooseForDowngrade(L"Tool X.exe");
    DeleteFileW((programFolder / L"Tool X_old.exe").c_str());
    form->cmdOpenOK.Click();
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{Report(0, programFolder / L"Tool X.exe", L"")});
    EXPECT_TRUE(form->Loaded());
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X.exe"), "old build");
    EXPECT_FALSE(testing_support::Exists(programFolder / L"Tool X01.23.10.exe"));
}
