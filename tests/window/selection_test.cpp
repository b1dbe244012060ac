#include <windows.h>

#include <functional>

#include "platform/os/failure.h"
#include "platform/os/text.h"
#include "support/form_fixture.h"
#include "support/rows.h"
#include "support/temp_folder.h"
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
    documents.Write(L"Tool_X(1.2).zup", testing_support::Program("upgrade"));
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

TEST_F(SelectionTest, AProgramFileIsAcceptedWhenItsNameIsTheBaseNameInAnyLetterCase) {
    // Names differing in letter case only are one file to Windows: a folder for each.
    documents.Write(L"lower\\tool x.exe");
    documents.Write(L"upper\\TOOL X.EXE");
    documents.Write(L"Other.exe");
    Start();
    ToProgramStep(documents.Path());
    ASSERT_TRUE(ClickFile(L"Other.exe"));
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{platform::Lines(
                                       {L"You cannot upgrade with selected file. Please select",
                                        L"another file and try again. Other.exe <> Tool X.exe"})});
    EXPECT_FALSE(form->picFileOpen.Visible());
    EXPECT_EQ(form->lbl[1].Caption(), L"Upgrade File = Other.exe");

    for (const wchar_t* file : {L"lower\\tool x.exe", L"upper\\TOOL X.EXE"}) {
        const std::wstring name = std::wstring(file).substr(6);
        form->state.strBaseName = L"Tool X";
        form->Dir1.SetPath(documents / std::wstring(file).substr(0, 5));
        messages.Clear();
        ASSERT_TRUE(ClickFile(name));
        EXPECT_TRUE(messages.Messages().empty()) << platform::ToUtf8(name);
        EXPECT_TRUE(form->picFileOpen.Visible()) << platform::ToUtf8(name);
        // The program keeps its own spelling, which a case-sensitive folder needs.
        EXPECT_EQ(form->state.strBaseName, name.substr(0, 6)) << platform::ToUtf8(name);
        EXPECT_EQ(form->state.strProgramFile, L"");  // formed by the upgrade itself
    }
}

// The default program folder must not stay in force when the user picks the program elsewhere:
// "OK" would then change a file the user never chose.
TEST_F(SelectionTest, TheProgramFolderIsWhereTheProgramFileWasClicked) {
    const std::wstring elsewhere = documents.MakeFolder(L"Elsewhere");
    documents.Write(L"Elsewhere\\Tool X.exe");
    Start();
    ToProgramStep(elsewhere);
    form->state.strProgramFolder = programFiles / L"Tool X\\";
    ASSERT_TRUE(ClickFile(L"Tool X.exe"));
    EXPECT_EQ(form->state.strProgramFolder, elsewhere);
    EXPECT_TRUE(form->picFileOpen.Visible());
}

// Windows matches ".zup" in any letter case, and no Windows name ends in a space or a dot.
TEST_F(SelectionTest, UpgradeFileNamesAreReadAsWindowsReadsThem) {
    struct Case {
        const wchar_t* file;
        const wchar_t* baseName;  // null: refused as the wrong file
    } cases[] = {
        {L"Tool_X.ZUP", L"Tool X"},
        {L"Tool_(X)(1.2).zup", L"Tool"},
        {L"Data_Logger (2.05).zup", L"Data Logger"},
        {L"(1.2)Tool_X.zup", nullptr},
    };
    for (const Case& c : cases) documents.Write(c.file, testing_support::Program("upgrade"));
    for (const Case& c : cases) {
        const std::string why = platform::ToUtf8(c.file);
        Start();
        messages.Clear();
        ASSERT_TRUE(ClickFile(c.file)) << why;
        if (c.baseName) {
            EXPECT_TRUE(messages.Messages().empty()) << why;
            EXPECT_EQ(form->state.strBaseName, c.baseName) << why;
        } else {
            EXPECT_EQ(messages.Messages(),
                      std::vector<std::wstring>{L"You've selected the wrong file. Please choose the Upgrade File."})
                << why;
            EXPECT_EQ(form->state.strBaseName, L"") << why;
        }
        EXPECT_EQ(form->picFileOpen.Visible(), c.baseName != nullptr) << why;
    }
}

TEST_F(SelectionTest, DowngradeNeedsAProgramFileWithItsBackup) {
    // Names differing in letter case only are one file to Windows: a folder for each case.
    struct Case {
        std::vector<const wchar_t*> files;  // the first is clicked, the second is its backup
        std::vector<std::wstring> messages;
        const wchar_t* backupName;
        std::string backup = testing_support::Program("backup");
    } cases[] = {
        {{L"Tool X.exe", L"Tool X_old.exe"}, {}, L"Tool X_old.exe"},
        {{L"Tool X_old.exe"}, {kWrongProgram}, L"Tool X_old_old.exe"},
        {{L"Tool X.exe"}, {kNoBackup}, L"Tool X_old.exe"},
        // "_old.exe" and the backup's name are found in any letter case
        {{L"Tool X_OLD.exe", L"Tool X_OLD_old.exe"}, {kWrongProgram}, L"Tool X_OLD_old.exe"},
        {{L"tool x.EXE", L"Tool X_OLD.exe"}, {}, L"tool x_old.exe"},
        // "_old" elsewhere in a name makes no backup
        {{L"Gold_oldies.exe", L"Gold_oldies_old.exe"}, {}, L"Gold_oldies_old.exe"},
        {{L"Tool X.exe", L"Tool X_old.exe"}, {L"<damaged>"}, L"Tool X_old.exe", "a note, not a program"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        folder.Write(c.files[0], testing_support::Program("program"));
        if (c.files.size() > 1) {
            folder.Write(c.files[1], c.backup);
            // A backup is found hidden and read-only too.
            testing_support::SetAttributes(folder / c.files[1], FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
        }
        std::vector<std::wstring> expected = c.messages;
        if (expected == std::vector<std::wstring>{L"<damaged>"})
            expected = {L"The backup " + folder / c.files[1] +
                        L" is damaged or incomplete: it is not a whole Windows program. Nothing was changed."};
        const std::string why = platform::ToUtf8(c.files[0]);
        Start();
        ToDowngrade(folder.Path());
        ASSERT_TRUE(ClickFile(c.files[0])) << why;
        EXPECT_EQ(messages.Messages(), expected) << why;
        EXPECT_EQ(form->picFileOpen.Visible(), expected.empty()) << why;
        EXPECT_EQ(form->state.strProgramFolder, folder.Path()) << why;
        EXPECT_EQ(form->state.strProgramFile, c.files[0]) << why;
        EXPECT_EQ(form->state.strBackupName, c.backupName) << why;
        EXPECT_EQ(form->lbl[0].Caption(), std::wstring(L"Downgrade File = ") + c.files[0]) << why;
    }
}

// A file that went away after it was listed: the refusal names it, in every mode.
TEST_F(SelectionTest, AFileThatVanishedAfterItWasListedIsRefusedByName) {
    const std::wstring folder = documents.MakeFolder(L"Tool X");
    documents.Write(L"Tool_X(2.0).zup", testing_support::Program("upgrade"));
    documents.Write(L"Tool X\\Tool X.exe", testing_support::Program("program"));
    struct Case {
        const char* mode;
        std::function<void()> toMode;
        std::wstring click, removed, message;
    } cases[] = {
        {"upgrade file", [] {}, L"Tool_X(2.0).zup", documents / L"Tool_X(2.0).zup",
         L"The upgrade file " + documents / L"Tool_X(2.0).zup" + L" does not exist. Nothing was changed."},
        {"program file", [&] { ToProgramStep(folder); }, L"Tool X.exe", folder + L"Tool X.exe",
         L"The program file " + folder + L"Tool X.exe does not exist. Nothing was changed."},
        {"downgrade", [&] { ToDowngrade(folder); }, L"Tool X.exe", folder,
         L"The program file " + folder + L"Tool X.exe does not exist. Nothing was changed."},
    };
    for (const Case& c : cases) {
        Start();
        c.toMode();
        messages.Clear();
        if (c.removed.back() == L'\\') {
            testing_support::RemoveTree(c.removed);
        } else {
            ASSERT_TRUE(DeleteFileW(c.removed.c_str())) << c.mode;
        }
        ASSERT_TRUE(ClickFile(c.click)) << c.mode;
        EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{c.message}) << c.mode;
        EXPECT_FALSE(form->picFileOpen.Visible()) << c.mode;
        EXPECT_TRUE(form->Loaded()) << c.mode;
        documents.Write(L"Tool_X(2.0).zup", testing_support::Program("upgrade"));
        documents.Write(L"Tool X\\Tool X.exe", testing_support::Program("program"));
    }
}

// A refused click used to leave the panel up, and "OK" then acted on the refused click's
// fields: a file the user never chose.
TEST_F(SelectionTest, ARefusedClickTakesThePanelAway) {
    TempFolder programFolder(programFiles / L"Tool X");
    programFolder.Write(L"Tool X.exe", "program");
    programFolder.Write(L"Tool X_old.exe", testing_support::Program("backup"));
    programFolder.Write(L"Copy\\Tool X.exe", "a copy");
    programFolder.Write(L"Copy\\Readme.exe", "readme");
    struct Case {
        const char* mode;
        std::function<void()> toMode;
        std::wstring refusal;
    } cases[] = {
        {"upgrade", [&] { ToProgramStep(programFolder.Path()); },
         platform::Lines({L"You cannot upgrade with selected file. Please select",
                          L"another file and try again. Readme.exe <> Tool X.exe"})},
        {"downgrade", [&] { ToDowngrade(programFolder.Path()); }, kNoBackup},
    };
    for (const Case& c : cases) {
        Start();
        c.toMode();
        ASSERT_TRUE(ClickFile(L"Tool X.exe")) << c.mode;
        ASSERT_TRUE(form->picFileOpen.Visible()) << c.mode;
        form->Dir1.SetPath(programFolder / L"Copy");
        ASSERT_TRUE(ClickFile(L"Readme.exe")) << c.mode;
        EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{c.refusal}) << c.mode;
        EXPECT_FALSE(form->picFileOpen.Visible()) << c.mode;
    }
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Tool X.exe"), "program");
    EXPECT_EQ(testing_support::ReadContent(programFolder / L"Copy\\Tool X.exe"), "a copy");
}

// Opened by its path, a name Windows reads as a device is the device: such a file, which only
// another system can have made, is refused by name, and nothing is opened.
TEST_F(SelectionTest, AFileWithTheNameOfADeviceIsRefusedByName) {
    const std::wstring folder = documents.MakeFolder(L"Tool X");
    struct Case {
        const char* mode;
        std::function<void()> toMode;
        std::wstring click, what;
    } cases[] = {
        {"upgrade file", [] {}, L"CON.zup", L"upgrade file " + documents / L"CON.zup"},
        {"program file", [&] { ToProgramStep(folder); }, L"com1.exe", L"program file " + folder + L"com1.exe"},
        {"downgrade", [&] { ToDowngrade(folder); }, L"NUL.exe", L"program file " + folder + L"NUL.exe"},
    };
    testing_support::RowsLeftOut leftOut;
    for (const Case& c : cases) {
        const auto host = testing_support::UnixName(c.mode == std::string("upgrade file") ? documents.Path() : folder);
        if (!host || !testing_support::RunOnHost("printf x > \"$1/$2\"", {*host, platform::ToUtf8(c.click)})) {
            leftOut.Add(platform::ToUtf8(c.click), "no such file can be made here");
            continue;
        }
        Start();
        c.toMode();
        messages.Clear();
        ASSERT_TRUE(ClickFile(c.click)) << c.mode;
        EXPECT_EQ(messages.Messages(),
                  std::vector<std::wstring>{L"The " + c.what +
                                            L" has the name of a device, not of a file. Nothing was changed."})
            << c.mode;
        EXPECT_FALSE(form->picFileOpen.Visible()) << c.mode;
        // By its path no Windows call reaches it: the host removes it.
        testing_support::RunOnHost("rm -f -- \"$1/$2\"", {*host, platform::ToUtf8(c.click)});
    }
}
