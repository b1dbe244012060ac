/*
 * Takes an upgrade through the window's two steps and checks at which moment a refusal comes and
 * that it leaves the installed program as it was. The first click can judge the upgrade file
 * alone; the second, on the program, can compare the two; the last OK is where the remaining
 * checks and the replacement come. Tests that reach the second step put the program in place, go
 * through ToProgramStep, and then look at the messages, the window and the bytes on disk.
 */
#include <windows.h>

#include "support/form_fixture.h"
#include "support/seams.h"
#include "support/signing.h"
#include "support/user.h"
#include "window/resource_ids.h"

using testing_support::FormTest;
using testing_support::Program;
using testing_support::ReadContent;
using testing_support::TempFolder;
using testing_support::TestProgram;

namespace {

using Messages = std::vector<std::wstring>;

class ChecksFromWindowTest : public FormTest {
protected:
    // The upgrade file clicked and OK pressed: the lists show the program folder.
    void ToProgramStep(const std::string& upgrade) {
        // The program belongs in programFolder before this is called, since OK opens that folder.
        // A failed ASSERT here leaves only this helper: the test itself goes on.
        documents.Write(L"Tool_X(2.0).zup", upgrade);
        Start();
        ASSERT_TRUE(ClickFile(L"Tool_X(2.0).zup"));
        testing_support::Press(*form, ID_CMD_OPENOK);
        ASSERT_EQ(form->state.intStep, 1);
        // Drops what was said up to here, so that the tests compare only the messages of the
        // program step.
        messages.Clear();
    }
    TempFolder programFolder{programFiles / L"Tool X"};
};

std::string ContentOf(const std::wstring& path) { return ReadContent(path); }

}  // namespace

TEST_F(ChecksFromWindowTest, ADamagedUpgradeFileIsRefusedWhenClicked) {
    const std::string program = Program("");
    // The first half keeps the file's beginning, so it is the missing rest that has to be noticed.
    documents.Write(L"Tool_X(2.0).zup", program.substr(0, program.size() / 2));
    Start();
    messages.Clear();
    ASSERT_TRUE(ClickFile(L"Tool_X(2.0).zup"));
    EXPECT_EQ(messages.Messages(), Messages{L"The upgrade file is damaged or incomplete: it is not a whole Windows "
                                            L"program. Nothing was changed."});
    EXPECT_FALSE(form->picFileOpen.Visible());
}

TEST_F(ChecksFromWindowTest, AProgramForAnotherProcessorIsRefusedWhenClicked) {
    const std::wstring x86 = TestProgram(L"tiny_x86.exe");
    if (x86.empty()) GTEST_SKIP() << "no x86 test program: Debian's gcc-mingw-w64-i686-posix builds it";
    programFolder.Write(L"Tool X.exe", ContentOf(TestProgram(L"tiny_plain.exe")));
    // The x86 file passes its own click, as nothing has been chosen to compare it with; the
    // refusal comes when the program is clicked.
    ToProgramStep(ContentOf(x86));
    ASSERT_TRUE(ClickFile(L"Tool X.exe"));
    EXPECT_EQ(messages.Messages(), Messages{L"The upgrade file is built for another kind of processor than the "
                                            L"installed program. Nothing was changed."});
    EXPECT_FALSE(form->picFileOpen.Visible());
    EXPECT_EQ(ReadContent(programFolder / L"Tool X.exe"), ContentOf(TestProgram(L"tiny_plain.exe")));
}

TEST_F(ChecksFromWindowTest, TheSameBuildAgainIsRefusedAtOkAndTheBackupKept) {
    programFolder.Write(L"Tool X.exe", Program("2.0"));
    // The backup holds an older build: installing 2.0 over itself would replace 1.0 with a second
    // copy of 2.0 and leave nothing to go back to.
    programFolder.Write(L"Tool X_old.exe", Program("1.0"));
    ToProgramStep(Program("2.0"));
    ASSERT_TRUE(ClickFile(L"Tool X.exe"));
    testing_support::Press(*form, ID_CMD_OPENOK);
    EXPECT_EQ(messages.Messages(),
              Messages{L"Tool X.exe is already this upgrade. Nothing was changed, and its backup was kept."});
    EXPECT_FALSE(form->picFileOpen.Visible());
    EXPECT_TRUE(form->Loaded());
    EXPECT_EQ(ReadContent(programFolder / L"Tool X_old.exe"), Program("1.0"));
}

TEST_F(ChecksFromWindowTest, AnOlderBuildIsAskedAboutAndNoChangesNothing) {
    // Versions are compared by number in each part: 2 is less than 10, so 1.2 is older, though as
    // text 1.10 would sort before 1.2.
    const std::string older = ContentOf(TestProgram(L"tiny_1_2_0_0.exe"));
    const std::string newer = ContentOf(TestProgram(L"tiny_1_10_0_0.exe"));
    const std::wstring question =
        L"The upgrade file is version 1.2.0.0, older than the installed Tool X.exe, version 1.10.0.0. Replace it "
        L"anyway?";
    // No comes first; each round puts the newer build back and deletes the backup, so neither
    // depends on what the other left.
    for (const bool yes : {false, true}) {
        programFolder.Write(L"Tool X.exe", newer);
        DeleteFileW((programFolder / L"Tool X_old.exe").c_str());
        testing_support::QuestionRecorder answers(yes);
        ToProgramStep(older);
        ASSERT_TRUE(ClickFile(L"Tool X.exe"));
        testing_support::Press(*form, ID_CMD_OPENOK);
        EXPECT_EQ(answers.Questions(), Messages{question}) << (yes ? "yes" : "no");
        if (yes) {
            EXPECT_EQ(messages.Messages(), Messages{L"Upgrade Successful."});
            EXPECT_EQ(ReadContent(programFolder / L"Tool X.exe"), older);
            EXPECT_EQ(ReadContent(programFolder / L"Tool X_old.exe"), newer);
        } else {
            EXPECT_TRUE(messages.Messages().empty());
            EXPECT_TRUE(form->Loaded());
            // One name alone: neither a backup nor a temporary file is left behind.
            EXPECT_EQ(testing_support::ListNames(programFolder.Path()), Messages{L"Tool X.exe"});
            EXPECT_EQ(ReadContent(programFolder / L"Tool X.exe"), newer);
        }
    }
}

// The upgrade file overwritten by a Linux process, which no share mode binds, while the older
// build's question waits: Yes installs nothing but the build asked about.
TEST_F(ChecksFromWindowTest, AnUpgradeFileChangedWhileTheQuestionWaitsIsNotInstalled) {
    const std::string older = ContentOf(TestProgram(L"tiny_1_2_0_0.exe"));
    const std::string newer = ContentOf(TestProgram(L"tiny_1_10_0_0.exe"));
    programFolder.Write(L"Tool X.exe", newer);
    testing_support::QuestionRecorder answers(true);
    // Runs before the answer is given, so the file changes after its version was read and before
    // it is installed. The shell's > rewrites the same file in place, so its path stays the same
    // and only its contents differ.
    answers.onQuestion = [&](const std::wstring&) {
        EXPECT_TRUE(testing_support::RunOnHost("cat \"$1\" > \"$2\"",
                                               {*testing_support::UnixName(TestProgram(L"tiny_plain.exe")),
                                                *testing_support::UnixName(documents / L"Tool_X(2.0).zup")}));
    };
    ToProgramStep(older);
    ASSERT_TRUE(ClickFile(L"Tool X.exe"));
    testing_support::Press(*form, ID_CMD_OPENOK);
    // The changed file must not lead to a second question.
    EXPECT_EQ(answers.Questions().size(), 1u);
    EXPECT_EQ(messages.Messages(), Messages{L"The upgrade file " + documents / L"Tool_X(2.0).zup" +
                                            L" changed while it was being installed. Nothing was changed."});
    EXPECT_TRUE(form->Loaded());
    EXPECT_EQ(ReadContent(programFolder / L"Tool X.exe"), newer);
    EXPECT_EQ(testing_support::ListNames(programFolder.Path()), Messages{L"Tool X.exe"});
}

// The publisher's rule from the window: the signers are compared when the program is clicked, the
// whole signature at OK; there is no way around it here.
TEST_F(ChecksFromWindowTest, AnUpgradeNotSignedByTheProgramsPublisherIsRefusedWhenClicked) {
    if (!testing_support::CanSign()) GTEST_SKIP() << "signing needs a Linux host with openssl and osslsigncode";
    testing_support::WriteSigned(programFolder / L"Tool X.exe", Program("1.0"), testing_support::Signer::PublisherA);
    // Read back after signing, which changes the bytes: the file no longer equals what
    // Program("1.0") returns.
    const std::string before = ReadContent(programFolder / L"Tool X.exe");
    ToProgramStep(Program("2.0"));
    ASSERT_TRUE(ClickFile(L"Tool X.exe"));
    EXPECT_EQ(messages.Messages(), Messages{L"The upgrade file is not signed, but Tool X.exe is signed by " +
                                            testing_support::SignerName(testing_support::Signer::PublisherA) +
                                            L". Nothing was changed."});
    EXPECT_FALSE(form->picFileOpen.Visible());
    EXPECT_EQ(ReadContent(programFolder / L"Tool X.exe"), before);
}

TEST_F(ChecksFromWindowTest, AnUpgradeChangedAfterItWasSignedIsRefusedAtOk) {
    if (!testing_support::CanSign()) GTEST_SKIP() << "signing needs a Linux host with openssl and osslsigncode";
    testing_support::WriteSigned(programFolder / L"Tool X.exe", Program("1.0"), testing_support::Signer::PublisherA);
    const std::string before = ReadContent(programFolder / L"Tool X.exe");
    // The last argument makes the contents differ from what was signed while the signer stays
    // PublisherA, so the comparison of signers passes and only the whole signature can tell.
    testing_support::WriteSigned(documents / L"signed.zup", Program("2.0"), testing_support::Signer::PublisherA, true);
    ToProgramStep(ReadContent(documents / L"signed.zup"));
    ASSERT_TRUE(ClickFile(L"Tool X.exe"));
    ASSERT_TRUE(form->picFileOpen.Visible()) << "the same signer passes the click";
    // Taken before OK, so that a caption changed during the check and not put back would show
    // below.
    const std::wstring help = form->lblHelp.Caption();
    testing_support::Press(*form, ID_CMD_OPENOK);
    EXPECT_EQ(form->lblHelp.Caption(), help) << "the help is back once the check is done";
    EXPECT_EQ(messages.Messages(), Messages{L"The upgrade file's signature does not match its contents: it was "
                                            L"changed after it was signed. Nothing was changed."});
    EXPECT_EQ(testing_support::ListNames(programFolder.Path()), std::vector<std::wstring>{L"Tool X.exe"});
    EXPECT_EQ(ReadContent(programFolder / L"Tool X.exe"), before);
}
