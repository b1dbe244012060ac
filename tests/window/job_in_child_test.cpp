// A job in a folder the window may not change, done by a child of the utility started for it with
// the rights it needs: the real program, started for real through the shell's "runas" (under Wine
// it simply runs); what the window may not do comes from the file-change layer, for the window's
// process alone.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apply/records/journal.h"
#include "platform/os/elevation.h"
#include "platform/os/error_numbers.h"
#include "platform/os/failure.h"
#include "platform/os/file_changes.h"
#include "platform/os/paths.h"
#include "platform/os/sha256.h"
#include "platform/os/text.h"
#include "support/faults.h"
#include "support/form_fixture.h"
#include "support/journals.h"
#include "support/links.h"
#include "support/rows.h"
#include "support/temp_folder.h"
#include "support/user.h"
#include "window/resource_ids.h"

using testing_support::Program;
using testing_support::ReadContent;
using testing_support::TempFolder;

namespace {

class JobInChildTest : public testing_support::FormTest {
protected:
    void SetUp() override {
        programFolder.Write(L"Tool X.exe", Program("old build"));
        documents.Write(L"Tool_X(1.2).zup", Program("new build"));
    }
    // The upgrade file, "OK", the program file: "OK" is the caller's.
    void ChooseBoth() {
        Start();
        ASSERT_TRUE(ClickFile(L"Tool_X(1.2).zup"));
        testing_support::Press(*form, ID_CMD_OPENOK);
        ASSERT_TRUE(ClickFile(L"Tool X.exe"));
        messages.Clear();
    }
    std::wstring History() { return platform::FromUtf8(ReadContent(appData / L"Brevlo Upgrade Manager\\history.log")); }

    TempFolder programFolder{programFiles / L"Tool X"};
    // The window may not take the job's lock in the program's folder: the system denies it.
    const testing_support::FailChangesWhere noRights{
        [this](const platform::FileChange& change) {
            return change.kind == platform::FileChange::Kind::Create &&
                   change.path == programFolder / apply::LockName(L"Tool X.exe");
        },
        platform::kAccessDenied};
    // The children started, each with its words; the real program, started for real.
    std::vector<std::wstring> started;
    const platform::Seam<platform::Child(HWND__*, const std::wstring&)>::Replacement realProgram =
        platform::StartElevatedSeam().Replace([this](HWND__* owner, const std::wstring& parameters) {
            started.push_back(parameters);
            return platform::StartElevated(owner, testing_support::BuildPath(BREVLO_EXE_PATH), parameters);
        });
};

}  // namespace

TEST_F(JobInChildTest, AnUpgradeThatNeedsRightsIsDoneByTheChildAndConfirmedByTheWindow) {
    ChooseBoth();
    testing_support::Press(*form, ID_CMD_OPENOK);
    ASSERT_EQ(started.size(), 1u);
    // Its command line only, in the unattended words, and the window's pipe.
    int count = 0;
    LPWSTR* words = CommandLineToArgvW((L"x " + started[0]).c_str(), &count);
    ASSERT_NE(words, nullptr);
    const std::vector<std::wstring> args(words + 1, words + count);
    LocalFree(words);
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[0], L"/upgrade");
    EXPECT_EQ(args[1], documents / L"Tool_X(1.2).zup");
    EXPECT_EQ(args[2], programFolder / L"Tool X.exe");
    EXPECT_EQ(args[3], L"/pipe");
    EXPECT_EQ(args[4].rfind(L"\\\\.\\pipe\\brevlo-", 0), 0u);
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{L"Upgrade Successful."});
    EXPECT_FALSE(form->Loaded());
    EXPECT_EQ(ReadContent(programFolder / L"Tool X.exe"), Program("new build"));
    EXPECT_EQ(ReadContent(programFolder / L"Tool X_old.exe"), Program("old build"));
    // The window's own line of the job, with what it read itself before and after.
    const std::wstring line = L"\tupgrade\t" + programFolder / L"Tool X.exe" + L"\tdone\t-\t" +
                              platform::FromUtf8(platform::Sha256Of(Program("old build"))) + L"\t" +
                              platform::FromUtf8(platform::Sha256Of(Program("new build")));
    EXPECT_NE(History().find(line), std::wstring::npos) << platform::ToUtf8(History());
    EXPECT_TRUE(testing_support::ListNames(appData / L"Brevlo Upgrade Manager\\").size() == 1u)
        << "no pointer is left once the journal is gone";
}

// The prompt declined: nothing changes, no child runs, and the window stays on its step.
TEST_F(JobInChildTest, ThePromptDeclinedChangesNothing) {
    const auto declined = platform::StartElevatedSeam().Replace([this](HWND__*, const std::wstring& parameters) -> platform::Child {
        started.push_back(parameters);
        platform::ThrowError(platform::kCancelled, L"Start with administrator rights");
    });
    ChooseBoth();
    testing_support::Press(*form, ID_CMD_OPENOK);
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{L"Administrator rights were not given. Nothing was changed."});
    EXPECT_TRUE(form->Loaded());
    EXPECT_EQ(form->state.intStep, 1);
    EXPECT_EQ(testing_support::ListNames(programFolder.Path()), std::vector<std::wstring>{L"Tool X.exe"});
    EXPECT_EQ(ReadContent(programFolder / L"Tool X.exe"), Program("old build"));
}

// A child that still may not change the folder ends with code 5: said once, and no second child.
TEST_F(JobInChildTest, AChildThatStillMayNotChangeTheFolderIsSaidOnce) {
    const testing_support::UnchangeableFolder unchangeable(programFolder.Path());
    if (!unchangeable.Made()) GTEST_SKIP() << unchangeable.kWhyNot;
    ChooseBoth();
    testing_support::Press(*form, ID_CMD_OPENOK);
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(messages.Messages(),
              std::vector<std::wstring>{L"Changing " + platform::WithoutTrailingSlash(programFolder.Path()) +
                                        L" was refused even with administrator rights. Nothing was changed."});
    EXPECT_TRUE(form->Loaded());
    EXPECT_EQ(ReadContent(programFolder / L"Tool X.exe"), Program("old build"));
}

// A job cut off in a folder the window may not change is repaired at start by a child with the
// rights it needs, through /repair; the user is told, and the pointer goes once the journal has.
TEST_F(JobInChildTest, AJobCutOffInAFolderThatNeedsRightsIsRepairedByAChildAtStart) {
    DeleteFileW((programFolder / L"Tool X.exe").c_str());
    programFolder.Write(L"Tool X_old.exe", Program("old build"));
    programFolder.Write(L"~bum00000001.tmp", Program("new build"));
    const std::wstring user = appData / L"Brevlo Upgrade Manager";
    testing_support::WriteJournal({L"upgrade", L"01.23.10", L"09:12", programFolder.Path(), L"Tool X.exe",
                                   L"Tool X_old.exe", L"~bum00000001.tmp", L"",
                                   std::to_wstring(Program("new build").size()),
                                   platform::FromUtf8(platform::Sha256Of(Program("new build")))},
                                  user);
    Start();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].rfind(L"\"/repair\" \"" + programFolder / L"Tool X.exe" + L"\" \"/pipe\" ", 0), 0u)
        << platform::ToUtf8(started[0]);
    ASSERT_FALSE(messages.Messages().empty());
    EXPECT_EQ(messages.Messages().back(), L"An upgrade of " + programFolder / L"Tool X.exe" +
                                              L" was interrupted on 01.23.10 at 09:12. It has been finished: Tool X.exe "
                                              L"is the new version, and Tool X_old.exe the previous one.");
    EXPECT_EQ(ReadContent(programFolder / L"Tool X.exe"), Program("new build"));
    EXPECT_EQ(ReadContent(programFolder / L"Tool X_old.exe"), Program("old build"));
    EXPECT_TRUE(testing_support::PointerFiles(user).empty());
}

// A program folder reached through a link, the folder itself or one above it, is refused with its
// words before any change.
TEST_F(JobInChildTest, AProgramFolderReachedThroughALinkIsRefused) {
    const std::wstring folder = platform::WithoutTrailingSlash(programFolder.Path());
    const struct {
        const char* what;
        std::wstring link, leadsTo, through;
    } cases[] = {
        {"the folder", programFiles / L"Linked", folder, programFiles / L"Linked\\"},
        {"a folder above it", documents / L"Above", platform::WithoutTrailingSlash(programFiles.Path()),
         documents / L"Above\\Tool X\\"},
    };
    testing_support::RowsLeftOut leftOut;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::Links links;
        if (!links.To(c.link, c.leadsTo)) {
            leftOut.Add(c.what, "no links can be made here");
            continue;
        }
        ChooseBoth();
        form->Dir1.SetPath(platform::WithoutTrailingSlash(c.through));
        ASSERT_TRUE(ClickFile(L"Tool X.exe"));
        ASSERT_EQ(form->state.strProgramFolder, c.through);
        messages.Clear();
        testing_support::Press(*form, ID_CMD_OPENOK);
        EXPECT_EQ(messages.Messages(), std::vector<std::wstring>{c.link + L" is a link to " + c.leadsTo + L". Give the path " +
                                                                 c.leadsTo + L" itself. Nothing was changed."});
        EXPECT_TRUE(started.empty());
        EXPECT_EQ(testing_support::ListNames(programFolder.Path()), std::vector<std::wstring>{L"Tool X.exe"});
        form.reset();
    }
}

// The child's command line splits back into its words, whatever a path holds.
TEST(ChildsCommandLine, EveryWordComesBackAsItWas) {
    const std::vector<std::vector<std::wstring>> cases = {
        {L"/upgrade", L"C:\\Upgrades\\Tool_X(1.2).zup", L"C:\\Program Files\\Tool X\\Tool X.exe"},
        {L"/downgrade", L"C:\\a \"quoted\" name\\Tool.exe"},
        {L"/repair", L"C:\\ends in a backslash\\", L"\\\\server\\share\\"},
        {L"/upgrade", L"C:\\two\\\\\"quotes\"\\\\", L"", L"a\\\\b c"},
    };
    for (const auto& words : cases) {
        const std::wstring line = platform::QuotedArguments(words);
        int count = 0;
        LPWSTR* split = CommandLineToArgvW((L"program " + line).c_str(), &count);
        ASSERT_NE(split, nullptr);
        const std::vector<std::wstring> back(split + 1, split + count);
        LocalFree(split);
        EXPECT_EQ(back, words) << platform::ToUtf8(line);
    }
}
