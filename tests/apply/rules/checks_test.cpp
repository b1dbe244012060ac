/*
 * Tests the checks an upgrade passes before it may replace a program: that the file is a whole
 * Windows program, is for the same processor and is not already installed. Judged turns a check's
 * return or its Refusal into text, so one comparison covers both the decision and the exact
 * message. The same-bytes rule is tested through the whole Upgrade job, because the state of the
 * backup matters there. A lower version is no refusal: OlderVersionQuestion returns a question for
 * the user, or nothing.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "apply/rules/checks.h"
#include "apply/rules/program_image.h"
#include "apply/rules/refusal.h"
#include "apply/jobs/upgrade.h"
#include "platform/os/text.h"
#include "support/temp_folder.h"

using testing_support::Program;
using testing_support::ReadContent;
using testing_support::TempFolder;
using testing_support::TestProgram;

namespace {

const char kDamaged[] = "The upgrade file is damaged or incomplete: it is not a whole Windows program. Nothing was changed.";
const char kOtherProcessor[] =
    "The upgrade file is built for another kind of processor than the installed program. Nothing was changed.";

// "accepted", or "refused: " and the message.
template <class Check>
std::string Judged(Check check) {
    // Only a Refusal becomes text. Any other exception leaves the function and fails the test, so
    // a crash in a check cannot pass for a refusal.
    try {
        check();
        return "accepted";
    } catch (const apply::Refusal& refusal) {
        return "refused: " + platform::ToUtf8(refusal.Message());
    }
}

// A copy of a real program with its PE header offset pointed past the end of the file.
std::string WithPeOffsetPastTheEnd(std::string program) {
    // The four bytes at 0x3c of a DOS header give the file offset of the PE header. For a program
    // of 1000 bytes this writes 1016, which a reader must compare with the file size before it
    // follows it. The program is taken by value, so the caller's string stays whole.
    const std::uint32_t past = static_cast<std::uint32_t>(program.size() + 16);
    std::memcpy(&program[0x3c], &past, sizeof past);
    return program;
}

}  // namespace

TEST(CheckUpgradeFile, OnlyAWholeWindowsProgramIsAccepted) {
    const std::string program = Program("");
    struct Case {
        const char* what;
        std::string content;
        // Every refused row expects the same message, kDamaged, so a bool is enough.
        bool whole;
    } cases[] = {
        {"the program itself", program, true},
        {"a program with data after its end", program + "installer data", true},
        {"cut short at half", program.substr(0, program.size() / 2), false},
        {"cut short by its last byte", program.substr(0, program.size() - 1), false},
        {"its first 100 bytes", program.substr(0, 100), false},
        {"a text file renamed", "Release notes for version 2.0\r\n", false},
        {"an empty file", "", false},
        {"a PE offset past its end", WithPeOffsetPastTheEnd(program), false},
        {"\"MZ\" and nothing more", "MZ", false},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        // Each case overwrites the same file, so the name plays no part in the different results.
        folder.Write(L"Tool_X(2.0).zup", c.content);
        EXPECT_EQ(Judged([&] { apply::CheckUpgradeFile(folder / L"Tool_X(2.0).zup"); }),
                  c.whole ? "accepted" : std::string("refused: ") + kDamaged)
            << c.what;
    }
}

TEST(CheckProcessor, TheUpgradeMustBeBuiltForTheInstalledProgramsProcessor) {
    // An empty path means the test program was not built on this machine; the test is then
    // skipped, not failed.
    const std::wstring x86 = TestProgram(L"tiny_x86.exe");
    if (x86.empty()) GTEST_SKIP() << "no x86 test program: Debian's gcc-mingw-w64-i686-posix builds it";
    const std::wstring x64 = TestProgram(L"tiny_plain.exe");
    TempFolder folder;
    // Has no PE header, so there is no processor to compare the upgrade's with.
    folder.Write(L"damaged.exe", "not a program");
    struct Case {
        const char* what;
        std::wstring upgrade, installed;
        std::string judged;
    } cases[] = {
        {"x86 upgrade, x64 program", x86, x64, std::string("refused: ") + kOtherProcessor},
        {"x64 upgrade, x86 program", x64, x86, std::string("refused: ") + kOtherProcessor},
        {"two x64 programs", x64, TestProgram(L"tiny_1_2_0_0.exe"), "accepted"},
        {"two x86 programs", x86, x86, "accepted"},
        // The upgrade may be what repairs a damaged program.
        {"a damaged installed program", x86, folder / L"damaged.exe", "accepted"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Judged([&] { apply::CheckProcessor(c.upgrade, c.installed); }), c.judged) << c.what;
    // These are the machine values the PE format defines for 32-bit x86 and for x64.
    EXPECT_EQ(apply::ProgramMachine(x86), 0x14c);
    EXPECT_EQ(apply::ProgramMachine(x64), 0x8664);
}

namespace {

// A program at 2.0 with its backup at 1.0. Each test writes the upgrade file first and then calls
// Upgrade(), which runs the real job and returns its verdict as text.
class SameBytesTest : public testing::Test {
protected:
    void SetUp() override {
        program.Write(L"Tool X.exe", Program("2.0"));
        program.Write(L"Tool X_old.exe", Program("1.0"));
    }
    std::string Upgrade() {
        apply::Request request;
        request.programFolder = program.Path();
        request.baseName = L"Tool X";
        request.upgradeFile = upgrades / L"Tool_X(2.0).zup";
        return Judged([&] { apply::Upgrade(request); });
    }
    TempFolder program, upgrades;
};

}  // namespace

// Upgrading twice with the same file used to replace the only backup of the previous version.
TEST_F(SameBytesTest, AnUpgradeThatIsAlreadyInstalledIsRefusedAndTheBackupKept) {
    upgrades.Write(L"Tool_X(2.0).zup", Program("2.0"));
    EXPECT_EQ(Upgrade(), "refused: Tool X.exe is already this upgrade. Nothing was changed, and its backup was kept.");
    // Had the job gone ahead, the installed 2.0 would have become the backup and 1.0 would be
    // lost.
    EXPECT_EQ(ReadContent(program / L"Tool X_old.exe"), Program("1.0"));
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), Program("2.0"));
}

// "2.0" and "2.1" give programs of equal length that differ in one character, so comparing sizes
// alone would wrongly call them the same.
TEST_F(SameBytesTest, AOneByteDifferenceAtTheEndIsAnotherBuild) {
    upgrades.Write(L"Tool_X(2.0).zup", Program("2.1"));
    EXPECT_EQ(Upgrade(), "accepted");
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), Program("2.1"));
    // The replaced 2.0 becomes the backup in place of 1.0: only one backup is kept.
    EXPECT_EQ(ReadContent(program / L"Tool X_old.exe"), Program("2.0"));
}

TEST(OlderVersionQuestion, IsAskedOnlyWhenBothHaveVersionsAndTheUpgradeIsLower) {
    // As text "1.10" sorts before "1.2", but as numbers 10 is more than 2. These two show that the
    // parts are compared as numbers.
    const std::wstring v1_2 = TestProgram(L"tiny_1_2_0_0.exe"), v1_10 = TestProgram(L"tiny_1_10_0_0.exe");
    const std::wstring plain = TestProgram(L"tiny_plain.exe");
    // These differ only in the fourth part, 3 against 5, so all four parts have to count.
    const std::wstring build3 = TestProgram(L"tiny_1_2_0_3.exe"), build5 = TestProgram(L"tiny_1_2_0_5.exe");
    struct Case {
        const char* what;
        std::wstring upgrade, installed;
        // Empty when no question is expected.
        std::wstring question;
    } cases[] = {
        {"an older build", v1_2, v1_10,
         L"The upgrade file is version 1.2.0.0, older than the installed Tool X.exe, version 1.10.0.0. Replace it "
         L"anyway?"},
        {"a newer build (1.10 is after 1.2)", v1_10, v1_2, L""},
        {"an older build number", build3, build5,
         L"The upgrade file is version 1.2.0.3, older than the installed Tool X.exe, version 1.2.0.5. Replace it "
         L"anyway?"},
        {"a newer build number", build5, build3, L""},
        {"the same version", v1_2, v1_2, L""},
        {"an upgrade without a version", plain, v1_10, L""},
        {"a program without a version", v1_2, plain, L""},
    };
    for (const Case& c : cases) {
        platform::FileReader upgrade(c.upgrade), installed(c.installed);
        // The upgrade's image is dereferenced and so must be readable. The installed program's is
        // passed on as an optional, since that file may not be a readable program.
        const apply::Checked checked{*apply::ReadProgramImage(upgrade), {}, apply::ReadProgramImage(installed), {}};
        EXPECT_EQ(apply::OlderVersionQuestion(checked, L"Tool X.exe").value_or(L""), c.question) << c.what;
    }
}
