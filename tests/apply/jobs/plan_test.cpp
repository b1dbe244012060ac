#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apply/jobs/earlier_plans.h"
#include "apply/jobs/plan.h"
#include "platform/os/error_numbers.h"
#include "platform/os/files.h"
#include "platform/os/text.h"
#include "support/faults.h"
#include "support/temp_folder.h"

using testing_support::Contents;
using testing_support::Exists;
using testing_support::Files;
using testing_support::TempFolder;
using Kind = apply::Operation::Kind;

namespace {

const apply::Step kSteps[] = {apply::Step::UpgradeInPlace, apply::Step::ProgramAttributes, apply::Step::BackupRename,
                              apply::Step::OldBackup};

// Four renames of real files in folder, "f0" to "g0" and so on; "f1" is the program.
struct Renames {
    explicit Renames(const TempFolder& folder) : held(folder.Path()), journal(held, L"f1", L"") {
        record.folder = folder.Path();
        record.program = L"f1";
        for (int i = 0; i < 4; ++i) {
            const std::wstring name = std::to_wstring(i);
            folder.Write(L"f" + name, "file " + std::to_string(i));
            record.plan.operations.push_back({Kind::Rename, kSteps[i], L"f" + name, L"g" + name});
        }
        record.plan.finishedAfter = 4;
    }
    // "step N, left at X", or "done".
    std::string Run() {
        try {
            apply::RunPlan(held, record, journal);
            return "done";
        } catch (const apply::JobFailure& failure) {
            return "step " + std::to_string(static_cast<int>(failure.JobStep())) + ", left at " +
                   platform::ToUtf8(failure.ProgramLeftAt());
        }
    }

    apply::JournalRecord record;
    const platform::HeldFolder held;
    const apply::Journal journal;
};

}  // namespace

TEST(Plan, TheOperationThatFailsGivesItsStepAndThoseBeforeItAreTakenBack) {
    for (int failing = 0; failing <= 4; ++failing) {
        SCOPED_TRACE(failing == 4 ? "none fails" : "operation " + std::to_string(failing) + " fails");
        TempFolder folder;
        Renames renames(folder);
        // Its file gone: the rename fails for real.
        if (failing < 4) testing_support::RemoveFile(folder / (L"f" + std::to_wstring(failing)));
        const std::string outcome = renames.Run();
        EXPECT_FALSE(Exists(renames.journal.Path()));
        if (failing == 4) {
            EXPECT_EQ(outcome, "done");
            for (int i = 0; i < 4; ++i) EXPECT_TRUE(Exists(folder / (L"g" + std::to_wstring(i)))) << i;
            continue;
        }
        EXPECT_EQ(outcome, "step " + std::to_string(static_cast<int>(kSteps[failing])) + ", left at ");
        for (int i = 0; i < 4; ++i) {
            if (i == failing) continue;
            EXPECT_TRUE(Exists(folder / (L"f" + std::to_wstring(i)))) << i;
            EXPECT_FALSE(Exists(folder / (L"g" + std::to_wstring(i)))) << i;
        }
    }
}

// Newest first, and an undo that fails stops the rest, so that the files are as a cut at that
// point leaves them, which the next start repairs: it says where the program is, and the journal
// stays.
TEST(Plan, AnUndoThatFailsSaysWhereTheProgramIsAndKeepsTheJournal) {
    TempFolder folder;
    Renames renames(folder);
    testing_support::RemoveFile(folder / L"f3");
    const testing_support::FailChangesWhere fail(
        [&](const platform::FileChange& c) { return c.kind == platform::FileChange::Kind::Rename && c.path == folder / L"g1"; },
        platform::kAlreadyExists);
    EXPECT_EQ(renames.Run(), "step " + std::to_string(static_cast<int>(kSteps[3])) + ", left at " +
                                 platform::ToUtf8(folder / L"g1"));
    EXPECT_EQ(Contents(folder).count(L"g0"), 1u);
    EXPECT_EQ(Contents(folder).count(L"g1"), 1u);
    EXPECT_EQ(Contents(folder).count(L"f2"), 1u);
    EXPECT_TRUE(Exists(renames.journal.Path()));
}

// A file set aside that cannot go takes nothing back: the job is done, and the journal that names
// it stays for the next start.
TEST(Plan, ARemovalThatFailsLeavesTheJobDoneAndTheJournalForTheNextStart) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the removal fails" : "it succeeds");
        TempFolder folder;
        Renames renames(folder);
        folder.Write(L"~bum00000002.tmp", "set aside");
        renames.record.aside = L"~bum00000002.tmp";
        renames.record.plan.operations.push_back({Kind::Remove, apply::Step::OldBackup, L"~bum00000002.tmp", {}});
        const testing_support::FailChangesWhere fail(
            [&](const platform::FileChange& c) { return fails && c.kind == platform::FileChange::Kind::Delete; },
            platform::kAccessDenied);
        EXPECT_EQ(renames.Run(), "done");
        EXPECT_EQ(Contents(folder).count(L"g3"), 1u);
        EXPECT_EQ(Exists(folder / L"~bum00000002.tmp"), fails);
        EXPECT_EQ(Exists(renames.journal.Path()), fails);
    }
}

// The plan, whole, is in the journal before the first change; the copy's note says how far the
// job got.
TEST(Plan, TheJournalHoldsThePlanBeforeTheFirstChangeAndHowFarTheCopyGot) {
    TempFolder folder;
    folder.Write(L"P.exe", "program");
    const platform::HeldFolder held(folder.Path());
    const apply::Journal journal(held, L"P.exe", L"");
    apply::JournalRecord record{L"upgrade", L"01.23.10", L"09:12", folder.Path(), L"P.exe", L"P_old.exe",
                                L"~bum00000001.tmp", L"", L"", L"", {}, 0};
    record.plan = {{{Kind::Make, apply::Step::UpgradeInPlace, L"~bum00000001.tmp", {}},
                    {Kind::Copy, apply::Step::UpgradeInPlace, L"~bum00000001.tmp", {}},
                    {Kind::Rename, apply::Step::BackupRename, L"P.exe", L"P_old.exe"},
                    {Kind::Rename, apply::Step::UpgradeInPlace, L"~bum00000001.tmp", L"P.exe"}},
                   3};
    std::vector<apply::JournalRecord> seen;  // the journal as each change found it
    const auto read = [&] {
        apply::JournalRecord now;
        if (apply::ReadJournal(held, apply::JournalName(L"P.exe"), now) == apply::Found::Record) seen.push_back(now);
    };
    apply::JobActions actions;
    actions.copy = [&](platform::HeldFile&, apply::JournalRecord& r) {
        r.stagedSize = L"0";
        r.stagedSha256 = std::wstring(64, L'e');
    };
    const testing_support::FailChangesWhere look(
        [&](const platform::FileChange& c) {
            if (c.kind == platform::FileChange::Kind::Create && c.path == folder / L"~bum00000001.tmp") read();
            if (c.kind == platform::FileChange::Kind::Rename && c.path == folder / L"P.exe") read();
            return false;
        },
        0);
    apply::RunPlan(held, record, journal, actions);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].plan == record.plan);
    EXPECT_EQ(seen[0].done, 0u);
    EXPECT_TRUE(seen[0].stagedSha256.empty());
    EXPECT_TRUE(seen[1].plan == record.plan);
    EXPECT_EQ(seen[1].done, 2u);
    EXPECT_EQ(seen[1].stagedSha256, std::wstring(64, L'e'));
    EXPECT_FALSE(Exists(journal.Path()));
}

// The plans of version 3, frozen: a change to today's plans never changes how its journals are
// repaired.
TEST(EarlierPlans, Version3sPlansAreThoseItsJobsRan) {
    apply::JournalRecord r{L"upgrade", L"01.23.10", L"09:12", L"C:\\P\\", L"Tool X.exe", L"Tool X_old.exe",
                           L"~bum00000001.tmp", L"~bum00000002.tmp", L"", L"", {}, 0, 0, 0, 3};
    const auto lines = [](const apply::Plan& plan) {
        std::wstring text = std::to_wstring(plan.finishedAfter);
        for (const apply::Operation& op : plan.operations) text += L"\n" + apply::EncodeOperation(op);
        return text;
    };
    EXPECT_EQ(lines(apply::UpgradePlanOfVersion3(r)),
              L"7\nmake|3|~bum00000001.tmp\ncopy|3|~bum00000001.tmp\ncheck|3|~bum00000001.tmp\ncheck|1|Tool X.exe\n"
              L"rename|0|Tool X_old.exe|~bum00000002.tmp\nreset|1|Tool X.exe\nrename|2|Tool X.exe|Tool X_old.exe\n"
              L"rename|3|~bum00000001.tmp|Tool X.exe\nremove|3|~bum00000002.tmp");
    r.staged = L"Tool X01.23.10.exe";
    EXPECT_EQ(lines(apply::DowngradePlanOfVersion3(r)),
              L"4\nreset|0|Tool X.exe\nreset|0|Tool X_old.exe\nrename|0|Tool X01.23.10.exe|~bum00000002.tmp\n"
              L"rename|0|Tool X.exe|Tool X01.23.10.exe\nrename|0|Tool X_old.exe|Tool X.exe\nremove|0|~bum00000002.tmp");
}

// A reset taken back gives the file the attributes it took away: by the job when a later operation
// fails, and by a repair after a cut.
TEST(Plan, AResetTakenBackGivesTheAttributesBack) {
    const unsigned kept = platform::kReadOnly | platform::kHidden;
    for (const bool byRepair : {false, true}) {
        SCOPED_TRACE(byRepair ? "by a repair" : "by the job");
        TempFolder folder;
        folder.Write(L"P.exe", "program");
        const platform::HeldFolder held(folder.Path());
        held.SetAttributes(L"P.exe", kept);
        const apply::Journal journal(held, L"P.exe", L"");
        apply::JournalRecord record;
        record.kind = L"upgrade";
        record.folder = folder.Path();
        record.program = L"P.exe";
        // The last rename's file is not there: it fails, or the cut came before it.
        record.plan = {{{Kind::Reset, apply::Step::ProgramAttributes, L"P.exe", {}, kept},
                        {Kind::Rename, apply::Step::BackupRename, L"P.exe", L"P_old.exe"},
                        {Kind::Rename, apply::Step::UpgradeInPlace, L"S.tmp", L"P.exe"}},
                       3};
        if (byRepair) {
            held.ResetAttributes(L"P.exe");
            held.Rename(L"P.exe", L"P_old.exe");
            EXPECT_EQ(apply::RepairPlan(held, record), apply::Repair::Undone);
        } else {
            EXPECT_THROW(apply::RunPlan(held, record, journal), apply::JobFailure);
        }
        EXPECT_EQ(Contents(folder), (Files{{L"P.exe", "program"}}));
        EXPECT_EQ(held.Attributes(L"P.exe").value_or(0) & ~platform::kArchive, kept);
    }
}
