/*
 * Runs Upgrade and Downgrade on real files in temporary folders and checks which files exist
 * afterwards and what they hold. The fixtures fill an AppState as the caller would, and their Run
 * methods turn a platform::Failure into a result the tests can compare. Failures are brought about
 * by real conditions: a missing file, a file held open, a folder in the way or a full drive. After
 * each of them the program and its backup must be as they were.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "apply/upgrade.h"
#include "platform/failure.h"
#include "platform/handles.h"
#include "support/seams.h"
#include "support/temp_folder.h"

using testing_support::Exists;
using testing_support::ReadContent;
using testing_support::TempFolder;

namespace {

// A program "B" with its folder, and an upgrade file in a folder of its own.
class UpgradeTest : public testing::Test {
protected:
    void SetUp() override {
        program.Write(L"B.exe", "old build");
        upgrades.Write(L"B(2.0).zup", "new build");
        state.strProgramFolder = program.Path();
        state.strBaseName = L"B";
        state.strUpgradeFolder = upgrades.Path();
        state.strUpgradeFile = L"B(2.0).zup";
    }

    // Runs the upgrade; the progress number it failed at, or -1 when it succeeded.
    int Run() {
        try {
            // Upgrade updates `progress` as it goes, so after a throw it still shows the step that
            // failed. Step numbers are not negative, so -1 cannot be mistaken for one.
            apply::Upgrade(state, progress);
            return -1;
        } catch (const platform::Failure&) {
            return progress;
        }
    }

    // The upgrade is copied to this name before it becomes B.exe. No ending, good or bad, may
    // leave it behind.
    void ExpectNoStagedFile() { EXPECT_FALSE(Exists(program / L"B.exe.new")); }

    TempFolder program, upgrades;
    modUpgrade::AppState state;
    std::int16_t progress = 0;
};

// Holds a file open the way a running program holds its executable: no one may rename it.
platform::FileHandle HoldOpen(const std::wstring& path) {
    // Others may still read the file, but delete access is not shared, and a rename needs it. The
    // file stays blocked for as long as the returned handle lives, so the caller must keep it.
    return platform::OwnFile(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

}  // namespace

TEST_F(UpgradeTest, KeepsTheProgramAsBackupAndPutsTheUpgradeInItsPlace) {
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(progress, 4);
    // SetUp does not set this field; Upgrade fills it from the base name.
    EXPECT_EQ(state.strProgramFile, L"B.exe");
    EXPECT_EQ(ReadContent(program / L"B.exe"), "new build");
    EXPECT_EQ(ReadContent(program / L"B_old.exe"), "old build");
    // The upgrade file is copied, not moved, so the user still has it afterwards.
    EXPECT_EQ(ReadContent(upgrades / L"B(2.0).zup"), "new build");
    ExpectNoStagedFile();
}

TEST_F(UpgradeTest, ReplacesAnOldBackupEvenHiddenAndReadOnly) {
    program.Write(L"B_old.exe", "older build");
    // Windows does not delete a read-only file, so the job has to deal with the attribute before
    // the old backup can go.
    testing_support::SetAttributes(program / L"B_old.exe", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(ReadContent(program / L"B_old.exe"), "old build");
    EXPECT_EQ(ReadContent(program / L"B.exe"), "new build");
}

// The old backup may be the only copy of the program left: it must survive.
TEST_F(UpgradeTest, AMissingProgramFailsAtStepOneWithTheOldBackupKept) {
    program.Write(L"B_old.exe", "older build");
    DeleteFileW((program / L"B.exe").c_str());
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(ReadContent(program / L"B_old.exe"), "older build");
    EXPECT_FALSE(Exists(program / L"B.exe"));
    ExpectNoStagedFile();
}

TEST_F(UpgradeTest, AFolderWithTheBackupsNameStopsTheRenameAtStepTwo) {
    // A file cannot be renamed over a folder, so the program cannot become the backup and must
    // keep its own name.
    program.MakeFolder(L"B_old.exe");
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(ReadContent(program / L"B.exe"), "old build");
    ExpectNoStagedFile();
}

TEST_F(UpgradeTest, AProgramStillRunningStopsTheRenameAtStepTwo) {
    platform::FileHandle held = HoldOpen(program / L"B.exe");
    ASSERT_TRUE(held);
    EXPECT_EQ(Run(), 2);
    held.reset();
    EXPECT_EQ(ReadContent(program / L"B.exe"), "old build");
    EXPECT_FALSE(Exists(program / L"B_old.exe"));
    ExpectNoStagedFile();
}

TEST_F(UpgradeTest, AVanishedUpgradeFileFailsAtStepThreeWithNothingChanged) {
    program.Write(L"B_old.exe", "older build");
    DeleteFileW((upgrades / L"B(2.0).zup").c_str());
    EXPECT_EQ(Run(), 3);
    EXPECT_EQ(state.strProgramFile, L"B.exe");
    EXPECT_EQ(ReadContent(program / L"B.exe"), "old build");
    // The older backup is still there, so a failed copy does not cost the user the previous
    // version.
    EXPECT_EQ(ReadContent(program / L"B_old.exe"), "older build");
    ExpectNoStagedFile();
}

TEST_F(UpgradeTest, AFullDriveFailsAtStepThreeWithNothingChanged) {
    ULARGE_INTEGER total{};
    // The size limit of 64 MiB keeps the test off an ordinary drive that happens to be T:, where
    // the copy would fit and nothing would fail.
    if (!GetDiskFreeSpaceExW(L"T:\\", nullptr, &total, nullptr) || total.QuadPart > 64ull << 20)
        GTEST_SKIP() << "no small test drive T: (scripts/test mounts a 1 MiB one when run as root)";
    TempFolder small(L"T:\\Full drive test");
    small.Write(L"B.exe", "old build");
    // 4 MiB cannot fit on a 1 MiB drive. The upgrade file itself stays in the usual temporary
    // folder; only the program folder is on the small drive.
    upgrades.Write(L"B(2.0).zup", std::string(4 << 20, 'x'));
    state.strProgramFolder = small.Path();
    EXPECT_EQ(Run(), 3);
    EXPECT_EQ(ReadContent(small / L"B.exe"), "old build");
    EXPECT_FALSE(Exists(small / L"B_old.exe"));
    // ExpectNoStagedFile looks in `program`, which this test does not use, so the small folder is
    // checked directly.
    EXPECT_FALSE(Exists(small / L"B.exe.new"));
}

namespace {

// A program with its backup, both named in the state because Downgrade takes the names from there.
// Run only tells success from failure, as a downgrade reports no step number.
class DowngradeTest : public testing::Test {
protected:
    void SetUp() override {
        program.Write(L"Tool X.exe", "new build");
        program.Write(L"Tool X_old.exe", "old build");
        state.strProgramFolder = program.Path();
        state.strProgramFile = L"Tool X.exe";
        state.strBaseName = L"Tool X";
        state.strBackupName = L"Tool X_old.exe";
    }
    bool Run() {
        try {
            apply::Downgrade(state);
            return true;
        } catch (const platform::Failure&) {
            return false;
        }
    }

    // The dated name is made from the current date. Fixing it at January 23, 2010 gives "01.23.10"
    // (month, day, two-digit year) on whatever day the tests run.
    testing_support::FixedDate date{{2010, 1, 23}};
    TempFolder program;
    modUpgrade::AppState state;
};

}  // namespace

TEST_F(DowngradeTest, SetsTheProgramAsideByDateAndRestoresTheBackup) {
    EXPECT_TRUE(Run());
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), "old build");
    EXPECT_EQ(ReadContent(program / L"Tool X01.23.10.exe"), "new build");
    EXPECT_FALSE(Exists(program / L"Tool X_old.exe"));
}

TEST_F(DowngradeTest, ASecondDowngradeTheSameDayReplacesAReadOnlyDatedCopy) {
    program.Write(L"Tool X01.23.10.exe", "first dated copy");
    // The dated name is already taken by a read-only file, which has to make way for the program
    // replaced now.
    testing_support::SetAttributes(program / L"Tool X01.23.10.exe", FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(Run());
    EXPECT_EQ(ReadContent(program / L"Tool X01.23.10.exe"), "new build");
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), "old build");
}

TEST_F(DowngradeTest, ABackupThatVanishedFailsWithNothingChanged) {
    DeleteFileW((program / L"Tool X_old.exe").c_str());
    EXPECT_FALSE(Run());
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), "new build");
    // The program must not be left under its dated name when there is no backup to put in its
    // place.
    EXPECT_FALSE(Exists(program / L"Tool X01.23.10.exe"));
}

// When the backup cannot take the program's name, the program goes back under it.
TEST_F(DowngradeTest, ABackupThatCannotBeMovedLeavesTheProgramInPlace) {
    platform::FileHandle held = HoldOpen(program / L"Tool X_old.exe");
    ASSERT_TRUE(held);
    EXPECT_FALSE(Run());
    held.reset();
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), "new build");
    EXPECT_EQ(ReadContent(program / L"Tool X_old.exe"), "old build");
    EXPECT_FALSE(Exists(program / L"Tool X01.23.10.exe"));
}

TEST_F(DowngradeTest, TheRestoredProgramTakesExactlyTheClickedName) {
    // The base name is "Tool X", but the clicked file is "Tool X.exe.exe". The dated copy is named
    // after the base name, while the backup takes the clicked name. The separate "Tool X.exe"
    // belongs to neither step and must keep its content.
    program.Write(L"Tool X.exe.exe", "clicked");
    state.strProgramFile = L"Tool X.exe.exe";
    EXPECT_TRUE(Run());
    EXPECT_EQ(ReadContent(program / L"Tool X.exe.exe"), "old build");
    EXPECT_EQ(ReadContent(program / L"Tool X01.23.10.exe"), "clicked");
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), "new build");
}
