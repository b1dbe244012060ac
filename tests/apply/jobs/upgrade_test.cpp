#include <gtest/gtest.h>

#include "apply/records/journal.h"
#include "apply/jobs/outcome.h"
#include "apply/rules/refusal.h"
#include "apply/jobs/upgrade.h"
#include "platform/os/error_numbers.h"
#include "platform/os/failure.h"
#include "platform/os/text.h"
#include "support/disk.h"
#include "support/faults.h"
#include "support/held_upgrade.h"
#include "support/journals.h"
#include "support/holds_later.h"
#include "support/time_seams.h"
#include "support/temp_folder.h"

using testing_support::Exists;
using testing_support::ListNames;
using testing_support::ReadContent;
using testing_support::Contents;
using testing_support::TempFolder;
using Names = std::vector<std::wstring>;

namespace {

// How a job ended: "done", "refused: " and the message, or "step N, error E" with the step and
// the system's error number of the failure, so a failure at the right step for another reason
// does not pass.
template <class Job>
std::string Outcome(Job job) {
    try {
        job();
        return "done";
    } catch (const apply::Refusal& refusal) {
        return "refused: " + platform::ToUtf8(refusal.Message());
    } catch (const apply::JobFailure& failure) {
        return "step " + std::to_string(static_cast<int>(failure.JobStep())) + ", error " +
               std::to_string(failure.Number());
    }
}

// A job on these files, with nothing told, kept or waited for.
apply::Request RequestFor(const std::wstring& folder, const std::wstring& baseName, const std::wstring& upgradeFile,
                          const std::wstring& clickedName) {
    apply::Request request;
    request.programFolder = folder;
    request.baseName = baseName;
    request.upgradeFile = upgradeFile;
    request.clickedName = clickedName;
    return request;
}

std::string Failed(int step, unsigned long error) { return "step " + std::to_string(step) + ", error " + std::to_string(error); }

// A program "B" with its folder, and an upgrade file in a folder of its own.
class UpgradeTest : public testing::Test {
protected:
    void SetUp() override {
        program.Write(L"B.exe", "old build");
        upgrades.Write(L"B(2.0).zup", testing_support::Program("new build"));
        request.programFolder = program.Path();
        request.baseName = L"B";
        request.upgradeFile = upgrades / L"B(2.0).zup";
    }

    std::string Run() {
        return Outcome([&] {
            const auto done = apply::Upgrade(request);
            ASSERT_TRUE(done);
            EXPECT_EQ(done->programFile, L"B.exe");
            EXPECT_EQ(done->keptAs, L"B_old.exe");
        });
    }

    TempFolder program, upgrades;
    apply::Request request;
};

}  // namespace

TEST_F(UpgradeTest, KeepsTheProgramAsBackupAndPutsTheUpgradeInItsPlace) {
    EXPECT_EQ(Run(), "done");
    EXPECT_EQ(ReadContent(program / L"B.exe"), testing_support::Program("new build"));
    EXPECT_EQ(ReadContent(program / L"B_old.exe"), "old build");
    EXPECT_EQ(ReadContent(upgrades / L"B(2.0).zup"), testing_support::Program("new build"));
    EXPECT_EQ(ListNames(program.Path()), (Names{L"B.exe", L"B_old.exe"}));
}

TEST_F(UpgradeTest, ReplacesAnOldBackupEvenHiddenAndReadOnly) {
    program.Write(L"B_old.exe", "older build");
    testing_support::SetAttributes(program / L"B_old.exe", platform::kHidden | platform::kReadOnly);
    EXPECT_EQ(Run(), "done");
    EXPECT_EQ(ReadContent(program / L"B_old.exe"), "old build");
    EXPECT_EQ(ReadContent(program / L"B.exe"), testing_support::Program("new build"));
    EXPECT_EQ(ListNames(program.Path()), (Names{L"B.exe", L"B_old.exe"}));
}

// The old backup may be the only copy of the program left: it must survive.
TEST_F(UpgradeTest, AMissingProgramFailsAtStepOneWithTheOldBackupKept) {
    program.Write(L"B_old.exe", "older build");
    testing_support::DropFile(program / L"B.exe");
    EXPECT_EQ(Run(), Failed(1, platform::kFileNotFound));
    EXPECT_EQ(ReadContent(program / L"B_old.exe"), "older build");
    EXPECT_EQ(ListNames(program.Path()), Names{L"B_old.exe"});
}

TEST_F(UpgradeTest, AFolderWithTheBackupsNameStopsTheRenameAtStepTwo) {
    program.MakeFolder(L"B_old.exe");
    EXPECT_EQ(Run(), Failed(2, platform::kAlreadyExists));
    EXPECT_EQ(ReadContent(program / L"B.exe"), "old build");
    EXPECT_EQ(ListNames(program.Path()), (Names{L"B.exe", L"B_old.exe"}));
}

// The previous backup used to be deleted first: a program that could not be renamed then left
// no backup at all.
TEST_F(UpgradeTest, AProgramThatCannotBeRenamedStopsTheRenameAtStepTwoWithTheOldBackupKept) {
    program.Write(L"B_old.exe", "older build");
    testing_support::SetAttributes(program / L"B_old.exe", platform::kReadOnly);
    // Held once the job is past its checks, which refuse a program held from the start.
    testing_support::HoldsLater held(program / L"B.exe", platform::FileChange::Kind::Attributes);
    EXPECT_EQ(Run(), Failed(2, platform::kSharingViolation));
    held.Release();
    EXPECT_EQ(ReadContent(program / L"B.exe"), "old build");
    EXPECT_EQ(ReadContent(program / L"B_old.exe"), "older build");
    EXPECT_TRUE(testing_support::AttributesOf(program / L"B_old.exe") & platform::kReadOnly);
    EXPECT_EQ(ListNames(program.Path()), (Names{L"B.exe", L"B_old.exe"}));
}

TEST_F(UpgradeTest, AVanishedUpgradeFileFailsAtStepThreeWithNothingChanged) {
    program.Write(L"B_old.exe", "older build");
    testing_support::DropFile(upgrades / L"B(2.0).zup");
    const auto before = Contents(program);
    EXPECT_EQ(Run(), Failed(3, platform::kFileNotFound));
    EXPECT_EQ(Contents(program), before);
}

#ifdef _WIN32
// A drive that fills up for real: the 1 MiB drive scripts/test mounts for Wine.
TEST_F(UpgradeTest, AFullDriveFailsAtStepThreeWithNothingChanged) {
    if (!testing_support::HasSmallTestDrive())
        GTEST_SKIP() << "no small test drive T: (scripts/test mounts a 1 MiB one when run as root)";
    TempFolder small(L"T:\\Full drive test");
    small.Write(L"B.exe", "old build");
    upgrades.Write(L"B(2.0).zup", testing_support::Program(std::string(4 << 20, 'x')));
    request.programFolder = small.Path();
    EXPECT_EQ(Run(), Failed(3, platform::kDiskFull));
    EXPECT_EQ(ReadContent(small / L"B.exe"), "old build");
    EXPECT_EQ(ListNames(small.Path()), Names{L"B.exe"});
}
#endif

// The staged copy once took the name "<program>.new": anything of that name blocked every
// upgrade, or was overwritten.
TEST_F(UpgradeTest, FilesTheUpgradeDidNotMakeAreLeftAlone) {
    program.MakeFolder(L"B.exe.new");
    program.Write(L"B.exe.tmp", "the user's");
    EXPECT_EQ(Run(), "done");
    EXPECT_EQ(ReadContent(program / L"B.exe"), testing_support::Program("new build"));
    EXPECT_EQ(ReadContent(program / L"B.exe.tmp"), "the user's");
    EXPECT_EQ(ListNames(program.Path()), (Names{L"B.exe", L"B.exe.new", L"B.exe.tmp", L"B_old.exe"}));
}

TEST(NameLengthTest, ANameTooLongForItsBackupIsRefusedWithNothingChanged) {
    struct Case {
        const char* job;
        size_t baseLength;
        bool refused;
    } cases[] = {
        {"upgrade", 247, false},  // "_old.exe" makes 255 characters, the most a name may have
        {"upgrade", 248, true},
        {"downgrade", 243, false},  // "mm.dd.yy.exe" makes 255
        {"downgrade", 244, true},
    };
    testing_support::FixedDate date{{2010, 1, 23}};
    for (const Case& c : cases) {
        const std::wstring base(c.baseLength, L'n');
        TempFolder program, upgrades;
        program.Write(base + L".exe", "program");
        if (base.size() + 8 <= 255) program.Write(base + L"_old.exe", testing_support::Program("backup"));
        upgrades.Write(L"n.zup", testing_support::Program("upgrade"));
        const apply::Request request = RequestFor(program.Path(), base, upgrades / L"n.zup", base + L".exe");
        const auto before = Contents(program);
        const std::string outcome = c.job == std::string("upgrade") ? Outcome([&] { apply::Upgrade(request); })
                                                                    : Outcome([&] { apply::Downgrade(request); });
        const std::string why = std::string(c.job) + " of a " + std::to_string(c.baseLength + 4) + "-character name";
        if (c.refused) {
            EXPECT_EQ(outcome, "refused: The name of " + platform::ToUtf8(base) +
                                   ".exe is too long for a backup. Nothing was changed.")
                << why;
            EXPECT_EQ(Contents(program), before) << why;
        } else {
            EXPECT_EQ(outcome, "done") << why;
        }
    }
}

#ifdef _WIN32
// Names that differ in letter case alone, as Wine on a Linux folder keeps them.
// Wine on Linux, and case-sensitive folders on Windows, can hold names that differ in letter
// case only; a rename then lands on either file.
TEST(CaseTwinTest, ANameTakenTwiceInSomeLetterCaseIsRefusedWithNothingChanged) {
    struct Case {
        const char* job;
        const wchar_t* twin;  // written beside the usual files
        const wchar_t* first;  // the two names the message gives
        const wchar_t* second;
    } cases[] = {
        {"upgrade", L"tool x.exe", L"Tool X.exe", L"tool x.exe"},
        {"upgrade", L"TOOL X_OLD.exe", L"TOOL X_OLD.exe", L"Tool X_old.exe"},
        {"downgrade", L"tool x.exe", L"Tool X.exe", L"tool x.exe"},
        {"downgrade", L"Tool X_OLD.EXE", L"Tool X_OLD.EXE", L"Tool X_old.exe"},
        {"downgrade", L"TOOL X01.23.10.EXE", L"TOOL X01.23.10.EXE", L"Tool X01.23.10.exe"},
    };
    testing_support::FixedDate date{{2010, 1, 23}};
    for (const Case& c : cases) {
        TempFolder program, upgrades;
        program.Write(L"Tool X.exe", "program");
        program.Write(L"Tool X_old.exe", testing_support::Program("backup"));
        program.Write(L"Tool X01.23.10.exe", "dated");
        upgrades.Write(L"Tool_X.zup", testing_support::Program("upgrade"));
        if (!testing_support::WriteCaseTwin(program / c.twin, "twin"))
            GTEST_SKIP() << "this file system takes names in any letter case for one";
        const apply::Request request = RequestFor(program.Path(), L"Tool X", upgrades / L"Tool_X.zup", L"Tool X.exe");
        const auto before = Contents(program);
        const std::string outcome = c.job == std::string("upgrade") ? Outcome([&] { apply::Upgrade(request); })
                                                                    : Outcome([&] { apply::Downgrade(request); });
        const std::string why = std::string(c.job) + " beside " + platform::ToUtf8(c.twin);
        // The folder is listed in the file system's order.
        const auto message = [&](const wchar_t* a, const wchar_t* b) {
            return "refused: " + platform::ToUtf8(program.Path() + L" holds both " + a + L" and " + b) +
                   ": their names differ only in letter case, and Windows takes them for one file. "
                   "Nothing was changed.";
        };
        EXPECT_TRUE(outcome == message(c.first, c.second) || outcome == message(c.second, c.first))
            << why << ": " << outcome;
        EXPECT_EQ(Contents(program), before) << why;
    }
}
#endif

namespace {

// A backup is put back only when it is a whole program.
const std::string kOldBuild = testing_support::Program("old build");

class DowngradeTest : public testing::Test {
protected:
    void SetUp() override {
        program.Write(L"Tool X.exe", testing_support::Program("new build"));
        program.Write(L"Tool X_old.exe", kOldBuild);
        request.programFolder = program.Path();
        request.clickedName = L"Tool X.exe";
        request.baseName = L"Tool X";
    }
    std::string Run() { return Outcome([&] { apply::Downgrade(request); }); }

    testing_support::FixedDate date{{2010, 1, 23}};
    TempFolder program;
    apply::Request request;
};

}  // namespace

TEST_F(DowngradeTest, SetsTheProgramAsideByDateAndRestoresTheBackup) {
    apply::Done done;
    EXPECT_EQ(Outcome([&] { done = apply::Downgrade(request); }), "done");
    EXPECT_EQ(done.programFile, L"Tool X.exe");
    EXPECT_EQ(done.keptAs, L"Tool X01.23.10.exe");
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), kOldBuild);
    EXPECT_EQ(ReadContent(program / L"Tool X01.23.10.exe"), testing_support::Program("new build"));
    EXPECT_EQ(ListNames(program.Path()), (Names{L"Tool X.exe", L"Tool X01.23.10.exe"}));
}

TEST_F(DowngradeTest, ASecondDowngradeTheSameDayReplacesAReadOnlyDatedCopy) {
    program.Write(L"Tool X01.23.10.exe", "first dated copy");
    testing_support::SetAttributes(program / L"Tool X01.23.10.exe", platform::kReadOnly);
    EXPECT_EQ(Run(), "done");
    EXPECT_EQ(ReadContent(program / L"Tool X01.23.10.exe"), testing_support::Program("new build"));
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), kOldBuild);
    EXPECT_EQ(ListNames(program.Path()), (Names{L"Tool X.exe", L"Tool X01.23.10.exe"}));
}

TEST_F(DowngradeTest, ABackupThatVanishedFailsWithNothingChanged) {
    testing_support::DropFile(program / L"Tool X_old.exe");
    EXPECT_EQ(Run(), Failed(0, platform::kFileNotFound));
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), testing_support::Program("new build"));
    EXPECT_EQ(ListNames(program.Path()), Names{L"Tool X.exe"});
}

// When the backup cannot take the program's name, the program goes back under it, and the
// dated copy of the same day, once deleted first, is kept.
TEST_F(DowngradeTest, ABackupThatCannotBeMovedLeavesEveryFileInPlace) {
    program.Write(L"Tool X01.23.10.exe", "first dated copy");
    testing_support::HoldsLater held(program / L"Tool X_old.exe", platform::FileChange::Kind::Attributes);
    EXPECT_EQ(Run(), Failed(0, platform::kSharingViolation));
    held.Release();
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), testing_support::Program("new build"));
    EXPECT_EQ(ReadContent(program / L"Tool X_old.exe"), kOldBuild);
    EXPECT_EQ(ReadContent(program / L"Tool X01.23.10.exe"), "first dated copy");
    EXPECT_EQ(ListNames(program.Path()), (Names{L"Tool X.exe", L"Tool X01.23.10.exe", L"Tool X_old.exe"}));
}

TEST_F(DowngradeTest, TheRestoredProgramTakesExactlyTheClickedName) {
    program.Write(L"Tool X.exe.exe", "clicked");
    request.clickedName = L"Tool X.exe.exe";
    EXPECT_EQ(Run(), "done");
    EXPECT_EQ(ReadContent(program / L"Tool X.exe.exe"), kOldBuild);
    EXPECT_EQ(ReadContent(program / L"Tool X01.23.10.exe"), "clicked");
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), testing_support::Program("new build"));
}

// Only a whole program for the installed program's processor is put back.
TEST_F(DowngradeTest, ABackupThatIsNoWholeProgramIsRefusedWithNothingChanged) {
    const std::wstring backup = program / L"Tool X_old.exe";
    const std::wstring x86 = testing_support::TestProgram(L"tiny_x86.exe");
    struct Case {
        const char* what;
        std::string content;
        std::wstring message;
    } cases[] = {
        {"empty", "",
         L"The backup " + backup + L" is damaged or incomplete: it is not a whole Windows program. Nothing was changed."},
        {"text", "a note the user saved under that name",
         L"The backup " + backup + L" is damaged or incomplete: it is not a whole Windows program. Nothing was changed."},
        {"another processor's", x86.empty() ? std::string() : ReadContent(x86),
         L"The backup " + backup +
             L" is built for another kind of processor than the installed program. Nothing was changed."},
    };
    for (const Case& c : cases) {
        if (std::string(c.what) == "another processor's" && x86.empty()) continue;  // no x86 compiler here
        program.Write(L"Tool X_old.exe", c.content);
        const auto before = Contents(program);
        EXPECT_EQ(Run(), "refused: " + platform::ToUtf8(c.message)) << c.what;
        EXPECT_EQ(Contents(program), before) << c.what;
    }
}

// While a job changes files its journal lies beside the program, hidden, and the user's folder
// keeps only where it is.
TEST_F(UpgradeTest, TheJournalLiesBesideTheProgramWhileTheJobRuns) {
    const TempFolder user;
    request.userFolder = user.Path();
    const std::wstring journal = program / apply::JournalName(L"B.exe");
    bool seen = false;
    const auto done = apply::Upgrade(request, {}, [&](unsigned long long, unsigned long long) {
        if (seen) return;
        seen = true;
        EXPECT_TRUE(testing_support::AttributesOf(journal) & platform::kHidden);
        const auto pointers = testing_support::PointerFiles(user.Path());
        ASSERT_EQ(pointers.size(), 1u);
        EXPECT_NE(ReadContent(pointers[0]).find("journal=" + platform::ToUtf8(journal) + "\n"), std::string::npos);
    });
    ASSERT_TRUE(done);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(Exists(journal));
    EXPECT_TRUE(testing_support::PointerFiles(user.Path()).empty());
}

// Files of ours that no journal names are what a job left when its journal went: the next job
// on the program removes them. Those another program's job beside it names (its staged copy, its
// previous backup set aside) are that job's; beside a journal cut short, what it names is unknown,
// and nothing is removed.
TEST_F(UpgradeTest, LeftoversOfOursAreRemovedButNotThoseAnotherJobNames) {
    const std::wstring other = apply::JournalName(L"C.exe");
    struct Case {
        const char* what;
        bool cutShort;
        Names after;
    } cases[] = {
        {"another job's whole journal", false,
         {L"B.exe", L"B_old.exe", L"C.exe", other, L"~bum0000beef.tmp", L"~bum0000cafe.tmp"}},
        {"another job's journal cut short", true,
         {L"B.exe", L"B_old.exe", L"C.exe", other, L"~bum0000abcd.tmp", L"~bum0000beef.tmp", L"~bum0000cafe.tmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        program.Write(L"B.exe", "old build");
        testing_support::DropFile(program / L"B_old.exe");
        program.Write(L"~bum0000abcd.tmp", "left by a job long gone");
        program.Write(L"~bum0000beef.tmp", "staged by a job on C.exe");
        program.Write(L"~bum0000cafe.tmp", "C_old.exe, set aside by that job");
        program.Write(L"C.exe", "another program");
        testing_support::WriteJournal({L"upgrade", L"01.23.10", L"09:12", program.Path(), L"C.exe", L"C_old.exe",
                                       L"~bum0000beef.tmp", L"~bum0000cafe.tmp", L"", L""},
                                      L"");
        if (c.cutShort) {
            const std::string whole = ReadContent(program / other);
            program.Write(other, whole.substr(0, whole.size() / 2));
        }
        EXPECT_EQ(Run(), "done");
        EXPECT_EQ(ListNames(program.Path()), c.after);
    }
}

// Whatever path leads to the program's folder, two jobs on it meet the same lock.
TEST_F(UpgradeTest, AJobOnTheProgramThroughAnotherPathIsRefusedWhileTheFirstRuns) {
    const std::wstring other = testing_support::OtherSpelling(program.Path());
    ASSERT_NE(other, program.Path());
    testing_support::HeldUpgrade first(request);
    apply::Request second = request;
    second.programFolder = other;
    second.baseName = L"b";
    EXPECT_EQ(Outcome([&] { apply::Upgrade(second); }),
              "refused: Another upgrade or downgrade of " + platform::ToUtf8(other) +
                  "b.exe is still running. Try again later. Nothing was changed.");
    // A job that may be tried again later: the command line's code 4.
    EXPECT_EQ(apply::RunUpgrade(second).kind, apply::Outcome::Kind::InUse);
    first.Finish();
    EXPECT_EQ(ReadContent(program / L"B.exe"), testing_support::Program("new build"));
    EXPECT_EQ(ReadContent(program / L"B_old.exe"), "old build");
}
